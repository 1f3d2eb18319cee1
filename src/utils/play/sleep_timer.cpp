/*
 * Counts down to a deadline or to the end of the loaded song, using one repeating tick for both.
 * Each tick publishes the seconds left and, unless an end-of-song countdown is paused, sets the
 * fade level. A deadline is carried out by the tick itself, while the end of a song takes effect
 * when endListeningAtSongEnd is called. Both ways of starting cancel first, and both endings
 * finish with cancel, which restores the level and releases the held handover.
 */
#include "utils/play/sleep_timer.h"

#include "platform/logger.h"
#include "platform/settings.h"
#include "service/play_service.h"
#include "utils/play/next_song_handover.h"
#include "utils/play_util.h"

#include <algorithm>

namespace {
const Logger s_log("SleepTimer");
// Fine enough for a fade without steps one can hear.
constexpr int TickMs = 100;
} // namespace

SleepTimer::SleepTimer(PlayUtil *playUtil, PlayService *player, QObject *parent)
    : QObject(parent)
    , m_playUtil(playUtil)
    , m_player(player)
{
    m_tick.setInterval(TickMs);
    connect(&m_tick, &QTimer::timeout, this, &SleepTimer::tick);
}

const QList<int> &SleepTimer::minuteChoices()
{
    static const QList<int> choices{15, 30, 45, 60, 90};
    return choices;
}

QList<SleepTimer::Choice> SleepTimer::choices()
{
    QList<Choice> list;
    const qint64 last = Settings::sleepTimerMinutes.get();
    for (int minutes : minuteChoices()) {
        // The mark follows the stored length, not the running deadline.
        list.append({QStringLiteral("%1 分钟后停止").arg(minutes), [this, minutes] { startMinutes(minutes); },
                     mode() == AfterMinutes && minutes == last});
    }
    list.append({QStringLiteral("播完当前歌曲后停止"), [this] { stopAtEndOfSong(); }, mode() == AtEndOfSong});
    if (mode() != Off)
        list.append({QStringLiteral("取消定时关闭"), [this] { cancel(); }, false});
    return list;
}

void SleepTimer::startMinutes(int minutes)
{
    minutes = std::max(1, minutes);
    Settings::sleepTimerMinutes.set(minutes);
    start(std::chrono::minutes(minutes));
}

void SleepTimer::start(std::chrono::milliseconds length)
{
    // Has to come before the new mode is set, because cancel reads the old mode to know what to
    // undo.
    cancel();
    m_deadline.setRemainingTime(length);
    mode.set(AfterMinutes);
    s_log.fine(QStringLiteral("%1 秒后停止播放").arg(length.count() / 1000));
    m_tick.start();
    // Shows the remaining time at once instead of after the first interval; a length of zero
    // finishes right here.
    tick();
}

void SleepTimer::stopAtEndOfSong()
{
    cancel();
    mode.set(AtEndOfSong);
    // Nothing follows the song in the player: it ends into silence.
    if (NextSongHandover *handover = m_playUtil->nextSongHandover())
        handover->setHeld(true);
    m_tick.start();
    tick();
}

void SleepTimer::cancel()
{
    if (mode() == Off)
        return;
    m_tick.stop();
    // Checked while the mode is still set: only the end-of-song mode holds the handover.
    if (mode() == AtEndOfSong) {
        if (NextSongHandover *handover = m_playUtil->nextSongHandover())
            handover->setHeld(false);
    }
    mode.set(Off);
    remainingSeconds.set(0);
    applyLevel(1.0);
}

bool SleepTimer::endListeningAtSongEnd()
{
    if (mode() != AtEndOfSong)
        return false;
    // The next song is loaded and stays paused, so the next press of play goes on from there.
    m_playUtil->nextSong();
    // Guarded because the same call also resumes a paused player.
    if (m_playUtil->isPlaying())
        m_playUtil->playOrPause();
    cancel();
    return true;
}

double SleepTimer::fadeFactor(qint64 remainingMs)
{
    // With 2500 ms left the factor is 0.5; from 5000 ms upwards it stays at 1.
    return std::clamp(double(remainingMs) / double(FadeMs), 0.0, 1.0);
}

QString SleepTimer::remainingText(qint64 seconds)
{
    // 725 seconds read "12:05" and 3725 read "1:02:05": minutes are padded to two digits only when
    // hours precede them.
    const qint64 hours = seconds / 3600;
    const QString minutesAndSeconds = QStringLiteral("%1:%2")
                                          .arg((seconds / 60) % 60, hours > 0 ? 2 : 1, 10, QLatin1Char('0'))
                                          .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("剩余 ") + (hours > 0 ? QString::number(hours) + QLatin1Char(':') : QString()) + minutesAndSeconds;
}

qint64 SleepTimer::remainingMs() const
{
    if (mode() == AfterMinutes)
        return m_deadline.remainingTime();
    return std::max<qint64>(0, m_playUtil->duration() - m_playUtil->position());
}

void SleepTimer::tick()
{
    const qint64 left = remainingMs();
    // Rounded up, so 1 ms still shows as 1 and 0 appears only when nothing is left.
    remainingSeconds.set((left + 999) / 1000);
    // A paused song does not move towards its end; minutes run on regardless.
    if (mode() == AtEndOfSong && !m_playUtil->isPlaying())
        return;
    applyLevel(fadeFactor(left));
    if (mode() == AfterMinutes && left <= 0)
        finish();
}

void SleepTimer::finish()
{
    s_log.fine(QStringLiteral("定时停止播放"));
    if (m_playUtil->isPlaying())
        m_playUtil->playOrPause();
    // Comes after the pause, since it puts the level back to full and the music would otherwise
    // jump up in volume.
    cancel();
}

void SleepTimer::applyLevel(double factor)
{
    // Exact comparison works because the clamp yields exactly 1.0 outside the fade, so the
    // player's volume is left alone until the fade begins.
    if (factor == m_level)
        return;
    m_level = factor;
    if (m_player)
        m_player->setVolume(m_playUtil->volume() * factor);
}
