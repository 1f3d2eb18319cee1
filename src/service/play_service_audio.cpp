/*
 * Turns the sound settings into mpv's "af" filter chain and sends chain, gain and output device to
 * the engine. A change takes one of two paths: rebuildAudioFilters() sets the whole chain anew,
 * while an af-command alters a labelled filter already in it. The shared chain, the item's gain
 * and the latest filter commands are stored even before ready(), but nothing is sent until then.
 * Device lists come the other way, from an mpv property into m_audioDevices.
 */
#include "service/play_service.h"

#include "platform/logger.h"
#include "service/mpv_library.h"

#include <cmath>
#include <cstring>

// The sound path of the player: the audio filter chain and the output device.

namespace {
const Logger s_log("PlayService");
// The label of the filter that carries an item's own gain.
const QString ItemGainLabel = QStringLiteral("lumora-gain");

// The bound matches the two decimals of decibels(): 0.004 would print as 0.00, so it counts as no
// gain.
bool hasGain(std::optional<double> gainDb)
{
    return gainDb && std::abs(*gainDb) >= 0.005;
}

// QString::number ignores the locale, so the decimal mark is a point; a comma would split the
// filter chain.
QString decibels(double db)
{
    return QString::number(db, 'f', 2) + QStringLiteral("dB");
}

QString textOf(const mpv_node &node)
{
    return node.format == MPV_FORMAT_STRING ? QString::fromUtf8(node.u.string) : QString();
}

PlayService::AudioDevice deviceOf(const mpv_node &node)
{
    PlayService::AudioDevice device;
    if (node.format != MPV_FORMAT_NODE_MAP)
        return device;
    const mpv_node_list *map = node.u.list;
    for (int i = 0; i < map->num; ++i) {
        if (std::strcmp(map->keys[i], "name") == 0)
            device.name = textOf(map->values[i]);
        else if (std::strcmp(map->keys[i], "description") == 0)
            device.description = textOf(map->values[i]);
    }
    return device;
}
} // namespace

void PlayService::setAudioFilters(const QString &chain)
{
    m_audioFilters = chain;
    ++m_chainSerial;
    rebuildAudioFilters();
}

void PlayService::rebuildAudioFilters()
{
    // Kept commands would let resendFilterCommands() put values meant for the old chain over those
    // in the new one.
    m_filterCommands.clear();
    setEngineOption("af", itemChain(m_itemSound.gainDb));
}

QString PlayService::itemChain(std::optional<double> gainDb) const
{
    // Without a gain of its own an item plays the shared chain exactly.
    if (!hasGain(gainDb))
        return m_audioFilters;
    const QString gain = QStringLiteral("@%1:lavfi-volume=volume=%2:precision=float").arg(ItemGainLabel, decibels(*gainDb));
    return m_audioFilters.isEmpty() ? gain : gain + u',' + m_audioFilters;
}

QByteArray PlayService::itemOptions(const ItemSound &sound) const
{
    // The chain holds commas: it is quoted the engine's way, by its length in bytes.
    const QByteArray chain = itemChain(sound.gainDb).toUtf8();
    // The chain "a,b" becomes "af=%3%a,b"; a wrong count would cut the chain or swallow the next
    // option.
    QByteArray options = "af=%" + QByteArray::number(chain.size()) + '%' + chain;
    // Tests for a gain rather than hasGain(): 0 dB adds no filter but still switches ReplayGain
    // off.
    if (sound.gainDb)
        options += ",replaygain=no";
    return options;
}

void PlayService::setItemGain(std::optional<double> gainDb)
{
    if (gainDb == m_itemSound.gainDb)
        return;
    // Worked out before the old gain is overwritten. From -3 to -5 dB the filter stays and takes a
    // command; from -3 to 0 dB it must leave the chain, which needs a rebuild.
    const bool filterStays = hasGain(m_itemSound.gainDb) && hasGain(gainDb);
    m_itemSound.gainDb = gainDb;
    if (!ready())
        return;
    if (!filterStays) {
        rebuildAudioFilters();
        return;
    }
    // Not kept with the equalizer's commands: the next item has a gain of its own.
    const QByteArray label = ItemGainLabel.toUtf8();
    const QByteArray gain = decibels(*gainDb).toUtf8();
    command({"af-command", label.constData(), "volume", gain.constData()}, FilterCommandReply);
}

void PlayService::setEngineOption(const char *name, const QString &value)
{
    if (!ready())
        return;
    const QByteArray text = value.toUtf8();
    const char *data = text.constData();
    // For a string mpv wants the address of the char pointer; it copies the text, so the local
    // buffer may go afterwards.
    m_api->setPropertyAsync(m_mpv, 0, name, MPV_FORMAT_STRING, &data);
}

void PlayService::retuneAudioFilters(const QString &chain, const QList<FilterCommand> &commands)
{
    m_audioFilters = chain;
    for (const FilterCommand &each : commands) {
        // Only the last value of each setting matters to a chain built later.
        m_filterCommands.removeIf([&each](const FilterCommand &sent) {
            return sent.label == each.label && sent.command == each.command;
        });
        m_filterCommands.append(each);
    }
    if (!ready())
        return;
    for (const FilterCommand &each : commands) {
        const QByteArray label = each.label.toUtf8();
        const QByteArray name = each.command.toUtf8();
        const QByteArray argument = each.argument.toUtf8();
        command({"af-command", label.constData(), name.constData(), argument.constData()}, FilterCommandReply);
    }
}

void PlayService::resendFilterCommands()
{
    if (m_filterCommands.isEmpty() || !ready())
        return;
    // A copy, because retuneAudioFilters() removes from and appends to m_filterCommands while it
    // walks the list it was given.
    const QList<FilterCommand> commands = m_filterCommands;
    retuneAudioFilters(m_audioFilters, commands);
}

void PlayService::setAudioDevice(const QString &name)
{
    if (!ready())
        return;
    const QByteArray text = (name.isEmpty() ? SystemDevice : name).toUtf8();
    const char *value = text.constData();
    m_api->setPropertyAsync(m_mpv, 0, "audio-device", MPV_FORMAT_STRING, &value);
}

void PlayService::readAudioDevices(const mpv_event_property &property)
{
    if (property.format != MPV_FORMAT_NODE)
        return;
    const auto &node = *static_cast<const mpv_node *>(property.data);
    if (node.format != MPV_FORMAT_NODE_ARRAY)
        return;
    QList<AudioDevice> devices;
    for (int i = 0; i < node.u.list->num; ++i) {
        const AudioDevice device = deviceOf(node.u.list->values[i]);
        if (!device.name.isEmpty())
            devices.append(device);
    }
    if (devices == m_audioDevices)
        return;
    // Stored before the signal, so a slot that reads the list back sees the new devices.
    m_audioDevices = devices;
    s_log.fine(QStringLiteral("%1 audio devices").arg(devices.size()));
    Q_EMIT audioDevicesChanged();
}
