/*
 * Holds the equalizer's curve and writes it out in two forms. The chain form describes every
 * filter for a fresh start, and the retune form lists only the commands that move a running chain
 * from an older curve to the current one. Both use the same labels and number format, so a command
 * finds the filter it is meant for. User changes update the observable values first and are then
 * stored; restoring sets the same values without storing them.
 */
#include "utils/play/equalizer.h"

#include "platform/settings.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace {
const QString EnabledKey = QStringLiteral("enabled");
const QString PresetKey = QStringLiteral("preset");
const QString CustomKey = QStringLiteral("custom");

// Names the filter in the chain and addresses it in retuneFrom, so both must take it from here.
QString bandLabel(int band)
{
    return QStringLiteral("lumora-eq%1").arg(band);
}

// Boosts would clip a loud song: the chain first lowers the level by the highest boost.
const QString HeadroomLabel = QStringLiteral("lumora-eq-headroom");

// The highest boost, or 0 for a curve that only cuts: such a curve needs no room and is not made
// louder.
double headroomOf(const Equalizer::Gains &gains)
{
    return std::max(0.0, *std::max_element(gains.cbegin(), gains.cend()));
}

QString number(double value)
{
    return QString::number(value, 'f', 2);
}

QString headroomArgument(const Equalizer::Gains &gains)
{
    return number(-headroomOf(gains)) + QStringLiteral("dB");
}
} // namespace

Equalizer::Equalizer(QObject *parent)
    : QObject(parent)
{
}

const std::array<int, Equalizer::BandCount> &Equalizer::frequencies()
{
    static const std::array<int, BandCount> bands{31, 62, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};
    return bands;
}

QString Equalizer::bandName(int band)
{
    const int hz = frequencies().at(band);
    return hz < 1000 ? QStringLiteral("%1 Hz").arg(hz) : QStringLiteral("%1 kHz").arg(hz / 1000);
}

// Anything within 0.05 dB of zero reads as 0 dB, with no sign. Other values show up to three
// significant digits, so 4.5 gives "+4.5 dB".
QString Equalizer::gainText(double db)
{
    const QString magnitude = QString::number(std::abs(db), 'g', 3);
    if (std::abs(db) < 0.05)
        return QStringLiteral("0 dB");
    return (db > 0 ? QStringLiteral("+") : QStringLiteral("−")) + magnitude + QStringLiteral(" dB");
}

const QList<Equalizer::Preset> &Equalizer::presets()
{
    // 31 Hz … 16 kHz.
    static const QList<Preset> list{
        {QStringLiteral("流行"), {-1, 1, 3, 4, 3, 0, -1, -1, 1, 2}},
        {QStringLiteral("摇滚"), {5, 4, 3, 1, -1, -1, 1, 3, 4, 5}},
        {QStringLiteral("古典"), {4, 3, 2, 1, 0, 0, 0, 1, 2, 3}},
        {QStringLiteral("人声"), {-3, -2, -1, 1, 3, 4, 4, 2, 0, -1}},
        {QStringLiteral("低音增强"), {7, 6, 5, 3, 1, 0, 0, 0, 0, 0}},
        {QStringLiteral("高音增强"), {0, 0, 0, 0, 0, 1, 2, 4, 5, 6}},
        {QStringLiteral("舞曲"), {6, 5, 2, 0, -1, 0, 2, 3, 4, 3}},
        {QStringLiteral("爵士"), {3, 2, 1, 2, -1, -1, 0, 1, 2, 3}},
    };
    return list;
}

// Stored data may be short or damaged: missing bands keep their present value, entries that are
// not numbers count as 0, and gains are clamped. An unknown preset name falls back to the custom
// curve. The custom curve is read first because that fallback points to it.
void Equalizer::restore()
{
    const QJsonObject stored = Settings::equalizer.get();
    const QJsonArray custom = stored.value(CustomKey).toArray();
    for (int band = 0; band < BandCount && band < custom.size(); ++band)
        m_custom[band] = std::clamp(custom.at(band).toDouble(), -MaxGainDb, MaxGainDb);
    QString name = stored.value(PresetKey).toString(CustomName);
    const Gains *curve = curveOf(name);
    if (!curve) {
        name = CustomName;
        curve = &m_custom;
    }
    preset.set(name);
    gains.set(*curve);
    enabled.set(stored.value(EnabledKey).toBool(false));
}

void Equalizer::setEnabled(bool on)
{
    enabled.set(on);
    store();
}

void Equalizer::choosePreset(const QString &name)
{
    const Gains *curve = curveOf(name);
    if (!curve)
        return;
    preset.set(name);
    gains.set(*curve);
    store();
}

// Points either into the static preset list or at m_custom, whose contents change with setGain, so
// the result is for immediate use.
const Equalizer::Gains *Equalizer::curveOf(const QString &name) const
{
    if (name == CustomName)
        return &m_custom;
    const auto found = std::find_if(presets().cbegin(), presets().cend(),
                                    [&name](const Preset &each) { return each.name == name; });
    return found == presets().cend() ? nullptr : &found->gains;
}

void Equalizer::setGain(int band, double db)
{
    // A NaN would pass through the clamp unchanged, so values that are not finite are turned away
    // first.
    if (band < 0 || band >= BandCount || !std::isfinite(db))
        return;
    // Editing starts from the curve in use, and the earlier custom curve is replaced. With 流行
    // chosen, setting band 0 to 5 makes the custom curve 5, 1, 3, 4 and so on.
    m_custom = gains();
    m_custom[band] = std::clamp(db, -MaxGainDb, MaxGainDb);
    preset.set(CustomName);
    gains.set(m_custom);
    store();
}

QString Equalizer::filterChain() const
{
    if (!enabled())
        return {};
    // The level is lowered before the bands raise it. Float samples keep the precision of the
    // lowered signal.
    QStringList filters{QStringLiteral("@%1:lavfi-volume=volume=%2:precision=float").arg(HeadroomLabel, headroomArgument(gains()))};
    // In the state-variable form a retuned band keeps its state consistent with the new gain:
    // the zero-delay and lattice forms jump to another phase of the wave (a click) when retuned.
    for (int band = 0; band < BandCount; ++band)
        filters.append(QStringLiteral("@%1:lavfi-equalizer=f=%2:t=o:w=1:g=%3:transform=svf")
                           .arg(bandLabel(band))
                           .arg(frequencies().at(band))
                           .arg(number(gains()[band])));
    return filters.join(u',');
}

// Going from 低音增强 to the same curve with band 0 at 5 instead of 7 lowers the highest boost from 7
// to 6, so two commands result: volume to -6.00dB and band 0 to 5.00. Equal curves give an empty
// list. It compares gains only, so the caller must know that a chain is in place.
QList<PlayService::FilterCommand> Equalizer::retuneFrom(const Gains &from) const
{
    QList<PlayService::FilterCommand> commands;
    if (headroomOf(from) != headroomOf(gains()))
        commands.append({HeadroomLabel, QStringLiteral("volume"), headroomArgument(gains())});
    for (int band = 0; band < BandCount; ++band) {
        if (from[band] != gains()[band])
            commands.append({bandLabel(band), QStringLiteral("g"), number(gains()[band])});
    }
    return commands;
}

// The custom curve is saved even while a preset is in use, so choosing it again later brings it
// back.
void Equalizer::store() const
{
    QJsonArray custom;
    for (double db : m_custom)
        custom.append(db);
    Settings::equalizer.set(QJsonObject{{EnabledKey, enabled()}, {PresetKey, preset()}, {CustomKey, custom}});
}
