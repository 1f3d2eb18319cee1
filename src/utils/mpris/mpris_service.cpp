/*
 * Puts the player on the session bus in one call: it builds a parent object with two adaptors,
 * exports it, then claims the bus name. The engine owns the result, so the service ends with it.
 */
#include "utils/mpris/mpris_service.h"

#include "platform/logger.h"
#include "utils/mpris/mpris_player.h"
#include "utils/mpris/mpris_root.h"
#include "utils/play_util.h"

#include <QDBusConnection>
#include <QDBusError>

namespace {
const Logger s_log("MprisService");
}

bool MprisService::start(PlayUtil *engine, std::function<void()> raise, std::function<void()> quit)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        s_log.info(QStringLiteral("没有会话总线，不提供媒体控制"));
        return false;
    }
    auto *service = new MprisService(engine);
    // Adaptors must be children of the exported object; ExportAdaptors finds them there, and
    // deleting the service deletes them too.
    new MprisRoot(service, std::move(raise), std::move(quit));
    new MprisPlayer(service, engine);
    // The object comes before the name, so a client that sees the name appear can already reach
    // it.
    if (!bus.registerObject(QStringLiteral("/org/mpris/MediaPlayer2"), service, QDBusConnection::ExportAdaptors)
        || !bus.registerService(QString::fromLatin1(ServiceName))) {
        s_log.warning(QStringLiteral("媒体控制服务注册失败：") + bus.lastError().message());
        bus.unregisterObject(QStringLiteral("/org/mpris/MediaPlayer2"));
        delete service;
        return false;
    }
    return true;
}
