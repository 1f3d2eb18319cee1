#pragma once

#include "framework/observable.h"
#include "utils/play/equalizer.h"

#include <QObject>
#include <QPointer>

class OutputDevice;
class PlayService;
class PlayUtil;
class SleepTimer;

// How the music sounds, apart from the queue: the playback speed (pitch kept), the sleep timer,
// the equalizer and the output device. Owned by PlayUtil; pages reach it through PlayUtil::sound(). Each setting is applied to
// the player at once and kept in the settings store under its own key.
class SoundState : public QObject
{
    Q_OBJECT
public:
    SoundState(PlayUtil *playUtil, PlayService *player);

    static constexpr double MinSpeed = 0.5;
    static constexpr double MaxSpeed = 2.0;
    // The speeds offered by the pages.
    static const QList<double> &speedChoices();
    // "1.5×": how a speed is written.
    static QString speedText(double speed);

    framework::Observable<double> speed{1.0};

    // Reads the stored settings and applies them.
    void restore();
    // Clamped to MinSpeed–MaxSpeed; stored.
    void setSpeed(double value);

    SleepTimer *sleepTimer() const { return m_sleepTimer; }
    Equalizer *equalizer() const { return m_equalizer; }
    OutputDevice *outputDevice() const { return m_outputDevice; }

private:
    // The player's filter chain as the settings make it.
    QString filterChain() const;
    // Builds the chain anew: for a filter that comes or goes.
    void applyFilters();
    // Retunes the running chain to a new equalizer curve.
    void retuneEqualizer();

    QPointer<PlayService> m_player;
    SleepTimer *m_sleepTimer;
    Equalizer *m_equalizer;
    OutputDevice *m_outputDevice;
    // The curve the running chain was built or retuned for.
    Equalizer::Gains m_tunedGains{};
};
