#pragma once

#include "framework/observable.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>

struct LoudnessTags;
class LoudnessMeasuring;
class PlayService;

// Even loudness: songs play near one level, by their own loudness or by their album's. Gains in
// a song's tags (ReplayGain, R128) are applied by the engine itself, limited by the tagged peak;
// a song without them is measured in the background once it is cached, and from then on gets the
// engine's fallback gain for it, limited by its measured peak, so it never clips either. The mode
// and the preamp are kept in the settings store.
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
    // The song's tags were read from its cached file: a song without gain tags is measured.
    void tagsRead(const QString &songId, const LoudnessTags &tags, const QString &cachedFile);

    // The engine's options for opening a song: its measured gain applies from its start. Every
    // song is opened with them, so no song keeps a gain set for another one.
    QString fileOptions(const QJsonObject &info) const;
    QString loadedSongOptions() const { return fileOptions(m_songLoudness); }

    // The gain, in dB, that brings a measured song to the target with `preampDb` more, held
    // below the level at which its peak would clip; 0 for a song not measured.
    static double measuredGainDb(const QJsonObject &info, double preampDb);

private:
    void apply();
    void applyFallback();
    double gainOf(const QJsonObject &info) const;
    void onMeasured(const QString &songId, const QJsonObject &values);

    QPointer<PlayService> m_player;
    LoudnessMeasuring *m_measuring;
    QString m_songId;
    QJsonObject m_songLoudness;
    QString m_songFile;
};
