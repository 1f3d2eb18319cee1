#include "utils/play/output_device.h"

#include "platform/logger.h"
#include "platform/settings.h"
#include "utils/toast_util.h"

namespace {
const Logger s_log("OutputDevice");
}

OutputDevice::OutputDevice(PlayService *player, QObject *parent)
    : QObject(parent)
    , m_player(player)
{
    if (player)
        connect(player, &PlayService::audioDevicesChanged, this, &OutputDevice::updateDevices);
}

void OutputDevice::restore()
{
    chosen.set(Settings::outputDevice.get());
    // The player follows the system unless told otherwise; telling it again would reopen its output.
    if (m_player && !chosen().isEmpty())
        m_player->setAudioDevice(chosen());
    updateDevices();
}

void OutputDevice::choose(const QString &name)
{
    const QString device = name == PlayService::SystemDevice ? QString() : name;
    chosen.set(device);
    Settings::outputDevice.set(device);
    if (m_player)
        m_player->setAudioDevice(device);
}

void OutputDevice::updateDevices()
{
    if (!m_player || m_player->audioDevices().isEmpty())
        return; // not listed yet
    QList<PlayService::AudioDevice> list{{QString(), SystemChoiceText}};
    for (const PlayService::AudioDevice &device : m_player->audioDevices()) {
        if (device.name != PlayService::SystemDevice)
            list.append(device);
    }
    // Named as the listener knew it, when the list had it before.
    const QString known = descriptionOf(chosen());
    devices.set(list);
    if (chosen().isEmpty() || !descriptionOf(chosen()).isEmpty())
        return;
    // Unplugged, or gone since the last run: the system's choice plays on.
    s_log.info(QStringLiteral("output device %1 is gone").arg(chosen()));
    const QString what = known.isEmpty() ? chosen() : known;
    choose(QString());
    ToastUtil::showNoticeText(QStringLiteral("输出设备“%1”已不可用，已改用系统默认设备").arg(what));
}

QString OutputDevice::descriptionOf(const QString &name) const
{
    for (const PlayService::AudioDevice &device : devices()) {
        if (device.name == name)
            return device.description.isEmpty() ? device.name : device.description;
    }
    return {};
}
