#pragma once

#include "framework/observable.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>

class PlayService;
class PlayUtil;

// Stops the music after a number of minutes or at the end of the loaded song, fading it out over
// the last seconds; the remaining time is shown while it runs, and it can be cancelled. The fade
// lowers the player's level only: the volume setting stays as the user left it.
class SleepTimer : public QObject
{
    Q_OBJECT
public:
    enum Mode : qint64 { Off = 0, AfterMinutes = 1, AtEndOfSong = 2 };
    static constexpr qint64 FadeMs = 5000;
    // The lengths offered by the menus, in minutes.
    static const QList<int> &minuteChoices();

    SleepTimer(PlayUtil *playUtil, PlayService *player, QObject *parent = nullptr);

    // One entry of the timer's menus (the play bar's and the tray's).
    struct Choice
    {
        QString text;
        std::function<void()> run;
        bool current = false;
    };
    // What the menus offer now: the lengths, the end of the song, and cancelling while it runs.
    QList<Choice> choices();

    framework::Observable<qint64> mode{Off};
    // Whole seconds left (rounded up) while running; 0 when off.
    framework::Observable<qint64> remainingSeconds{0};

    // Remembers the length for the menus' mark, then start().
    void startMinutes(int minutes);
    void start(std::chrono::milliseconds length);
    void stopAtEndOfSong();
    void cancel();

    // At the end of the loaded song: true when the timer ends the listening there, which it then
    // does (the queue moves to the next song, paused).
    bool endListeningAtSongEnd();

    // The level factor `remainingMs` before the end: 1 until the fade, then down to 0.
    static double fadeFactor(qint64 remainingMs);
    // "剩余 12:05": how the remaining time reads.
    static QString remainingText(qint64 seconds);

private:
    void tick();
    qint64 remainingMs() const;
    void applyLevel(double factor);
    void finish();

    PlayUtil *m_playUtil;
    QPointer<PlayService> m_player;
    QTimer m_tick;
    QDeadlineTimer m_deadline;
    // The level factor last given to the player.
    double m_level = 1.0;
};
