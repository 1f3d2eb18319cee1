#pragma once

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QThreadPool>

#include <QCoroTask>

class PlayService;

// Measures the loudness of cached songs in the background, one at a time, on a worker thread of
// idle scheduling priority (the engine's decoding threads inherit it), so the measuring takes
// only what playback leaves of the processors. It waits while the player buffers a stream. Each
// result is written into the song's information file and announced.
class LoudnessMeasuring : public QObject
{
    Q_OBJECT
public:
    // The keys of the information file: integrated loudness (LUFS) and sample peak (1.0 full
    // scale) of the song.
    static inline const QString LoudnessKey = QStringLiteral("loudnessLufs");
    static inline const QString PeakKey = QStringLiteral("loudnessPeak");

    explicit LoudnessMeasuring(PlayService *player, QObject *parent = nullptr);
    ~LoudnessMeasuring() override;

    // Adds the song to the queue unless it waits there already.
    void enqueue(const QString &songId, const QString &file);

Q_SIGNALS:
    // `values` holds the keys above, as written into the song's information file.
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
