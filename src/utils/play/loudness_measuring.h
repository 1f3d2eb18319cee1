#pragma once

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QThreadPool>

#include <QCoroTask>

class PlayService;
struct AudioTags;

// Measures the loudness of cached songs in the background, one at a time, on a worker thread of
// idle scheduling priority (the engine's decoding threads inherit it), so the measuring takes
// only what playback leaves of the processors. It waits while the player buffers a stream. Each
// result is written into the song's information file, with the album the song's tags name, and
// announced.
class LoudnessMeasuring : public QObject
{
    Q_OBJECT
public:
    // The keys of the information file: integrated loudness (LUFS) and sample peak (1.0 full
    // scale) of the song.
    static inline const QString LoudnessKey = QStringLiteral("loudnessLufs");
    static inline const QString PeakKey = QStringLiteral("loudnessPeak");
    // The album a song belongs to (its album's name and artist), and the album's values: its
    // songs' mean loudness by energy and their largest peak, kept with each song of it once every
    // song known here to belong to it was measured. A song is known to belong to it once its tags
    // were read, for playing or for measuring.
    static inline const QString AlbumKey = QStringLiteral("loudnessAlbum");
    static inline const QString AlbumLoudnessKey = QStringLiteral("loudnessAlbumLufs");
    static inline const QString AlbumPeakKey = QStringLiteral("loudnessAlbumPeak");
    // What is kept under AlbumKey for a song with these tags ("" when they name no album).
    static QString albumOf(const AudioTags &tags);
    // The album's values from its songs' information; none while one of them is not measured.
    static QJsonObject albumValues(const QList<QJsonObject> &songs);

    explicit LoudnessMeasuring(PlayService *player, QObject *parent = nullptr);
    ~LoudnessMeasuring() override;

    // Adds the song to the queue unless it waits there already.
    void enqueue(const QString &songId, const QString &file);

Q_SIGNALS:
    // `values` holds the keys above, as written into the song's information file (the album's
    // only when they are known).
    void measured(const QString &songId, const QJsonObject &values);

private:
    QCoro::Task<> drain();
    QCoro::Task<> untilPlayerSettled();

    QPointer<PlayService> m_player;
    QThreadPool m_worker;
    QStringList m_queue;
    QHash<QString, QString> m_files;
    bool m_draining = false;
};
