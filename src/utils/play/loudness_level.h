#pragma once

#include "framework/observable.h"
#include "service/play_service.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>

struct AudioTags;
class LoudnessMeasuring;

// Even loudness: songs play near one level, by their own loudness or by their album's. Gains in
// a song's tags (ReplayGain, R128) are applied by the engine itself, limited by the tagged peak;
// a song without them is measured in the background once it is cached, and from then on plays
// with a gain of its own in its filter chain, limited by its measured peak, so it never clips
// either. The mode and the preamp are kept in the settings store.
class LoudnessLevel : public QObject
{
    Q_OBJECT
public:
    enum Mode : qint64 { Off = 0, ByTrack = 1, ByAlbum = 2 };
    // The level songs are brought to (the reference of the tags' gains).
    static constexpr double TargetLufs = -18.0;
    static constexpr double MinPreampDb = -12.0;
    static constexpr double MaxPreampDb = 12.0;
    static const QList<std::pair<Mode, QString>> &modeChoices();

    explicit LoudnessLevel(PlayService *player, QObject *parent = nullptr);

    framework::Observable<qint64> mode{Off};
    framework::Observable<double> preampDb{0.0};

    // Reads the stored settings and applies them.
    void restore();
    void setMode(qint64 value);
    // Clamped to MinPreampDb–MaxPreampDb; stored.
    void setPreampDb(double value);

    // A song is being loaded, with its information file as read: its measured gain applies from
    // its start.
    void songLoaded(const QString &songId, const QJsonObject &info);
    // The song's whole audio file is cached: measured unless its information says it carries gain
    // tags or was measured. Also measured when the mode is turned on while it is loaded.
    void measureIfNeeded(const QString &songId, const QJsonObject &info, const QString &cachedFile);
    // The song's tags were read from its cached file: a song without gain tags is noted as a song
    // of its album, and measured.
    void tagsRead(const QString &songId, const AudioTags &tags, const QString &cachedFile);

    // How the player opens a song: with its measured gain, if it has one, from its first sample.
    PlayService::ItemSound itemSound(const QJsonObject &info) const;
    PlayService::ItemSound loadedSongSound() const { return itemSound(m_songLoudness); }

    // The gain, in dB, that brings a measured song to the target with `preampDb` more, held
    // below the level at which its peak would clip; 0 for a song not measured. By album, the
    // album's values are used where they are known.
    static double measuredGainDb(const QJsonObject &info, double preampDb, Mode mode = ByTrack);

private:
    void apply();
    // The loaded song's gain, set again while it plays.
    void applySongGain();
    void onMeasured(const QString &songId, const QJsonObject &values);

    QPointer<PlayService> m_player;
    LoudnessMeasuring *m_measuring;
    QString m_songId;
    QJsonObject m_songLoudness;
    QString m_songFile;
};
