#include "utils/play/sound_state.h"

#include "platform/settings.h"
#include "service/play_service.h"
#include "utils/play/output_device.h"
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
    , m_equalizer(new Equalizer(this))
    , m_outputDevice(new OutputDevice(player, this))
{
    connect(&m_equalizer->enabled, &framework::ObservableBase::changed, this, &SoundState::applyFilters);
    connect(&m_equalizer->gains, &framework::ObservableBase::changed, this, &SoundState::retuneEqualizer);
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
    m_outputDevice->restore();
    m_equalizer->restore();
    setSpeed(Settings::playbackSpeed.get());
}

void SoundState::setSpeed(double value)
{
    if (!std::isfinite(value))
        value = 1.0;
    value = std::clamp(value, MinSpeed, MaxSpeed);
    const bool tempoFilterChanges = (speed() == 1.0) != (value == 1.0);
    speed.set(value);
    Settings::playbackSpeed.set(value);
    // The filter is in the chain only while it has work: at 1× the chain is the engine's own.
    if (tempoFilterChanges)
        applyFilters();
    if (m_player)
        m_player->setSpeed(value);
}

QString SoundState::filterChain() const
{
    QStringList filters;
    if (const QString equalizer = m_equalizer->filterChain(); !equalizer.isEmpty())
        filters.append(equalizer);
    if (speed() != 1.0)
        filters.append(PitchKeepingFilter);
    return filters.join(u',');
}

void SoundState::applyFilters()
{
    m_tunedGains = m_equalizer->gains();
    if (m_player)
        m_player->setAudioFilters(filterChain());
}

void SoundState::retuneEqualizer()
{
    if (!m_equalizer->enabled())
        return; // the chain is built with the curve in use when it is switched on
    const QList<PlayService::FilterCommand> commands = m_equalizer->retuneFrom(m_tunedGains);
    m_tunedGains = m_equalizer->gains();
    if (m_player)
        m_player->retuneAudioFilters(filterChain(), commands);
}
