#include "utils/play/sound_state.h"

#include "platform/settings.h"
#include "service/play_service.h"
#include "utils/play/loudness_level.h"
#include "utils/play/sleep_timer.h"
#include "utils/play_util.h"

#include <algorithm>
#include <cmath>

namespace {
// The engine changes the speed by resampling unless a filter keeps the pitch: this one keeps it
// with the fewest artefacts on music.
const QString PitchKeepingFilter = QStringLiteral("scaletempo2");
} // namespace

SoundState::SoundState(PlayUtil *playUtil, PlayService *player)
    : QObject(playUtil)
    , m_player(player)
    , m_sleepTimer(new SleepTimer(playUtil, player, this))
    , m_loudness(new LoudnessLevel(player, this))
{
}

const QList<double> &SoundState::speedChoices()
{
    static const QList<double> choices{0.5, 0.75, 1.0, 1.25, 1.5, 1.75, 2.0};
    return choices;
}

QString SoundState::speedText(double value)
{
    return QString::number(value, 'g', 3) + QStringLiteral("×");
}

void SoundState::restore()
{
    setSpeed(Settings::playbackSpeed.get());
    m_loudness->restore();
}

void SoundState::setSpeed(double value)
{
    if (!std::isfinite(value))
        value = 1.0;
    value = std::clamp(value, MinSpeed, MaxSpeed);
    speed.set(value);
    Settings::playbackSpeed.set(value);
    // The filter is in the chain only while it has work: at 1× the chain is the engine's own.
    applyFilters();
    if (m_player)
        m_player->setSpeed(value);
}

void SoundState::applyFilters()
{
    if (m_player)
        m_player->setAudioFilters(speed() == 1.0 ? QString() : PitchKeepingFilter);
}
