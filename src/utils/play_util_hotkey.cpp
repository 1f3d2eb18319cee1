/*
 * Connects the four global hot keys to player actions. Stored or newly chosen keys pass through
 * the register methods into registerHotKey(), which publishes the key and hands HotKeyManager a
 * callback that starts the matching coroutine.
 */
#include "utils/play_util.h"

#include "platform/console.h"
#include "platform/hot_key_manager.h"
#include "platform/settings.h"

#include <QJsonDocument>

QCoro::Task<> PlayUtil::initHotKeyFromStorage()
{
    registerPreviousSongHotKey(HotKey::fromJson(Settings::previousSongHotKey.get()));
    registerPlayHotKey(HotKey::fromJson(Settings::playHotKey.get()));
    registerNextSongHotKey(HotKey::fromJson(Settings::nextSongHotKey.get()));
    registerDesktopLyricHotKey(HotKey::fromJson(Settings::desktopLyricHotKey.get()));
    co_return;
}

QString PlayUtil::registerPreviousSongHotKey(const HotKey &hotKey)
{
    return registerHotKey(previousSongHotKey, hotKey, &PlayUtil::previousSong);
}

QString PlayUtil::registerPlayHotKey(const HotKey &hotKey)
{
    return registerHotKey(playHotKey, hotKey, &PlayUtil::playOrPause);
}

QString PlayUtil::registerNextSongHotKey(const HotKey &hotKey)
{
    return registerHotKey(nextSongHotKey, hotKey, &PlayUtil::nextSong);
}

QString PlayUtil::registerDesktopLyricHotKey(const HotKey &hotKey)
{
    return registerHotKey(desktopLyricHotKey, hotKey, &PlayUtil::announceDesktopLyricKey);
}

// A coroutine without a wait, so that it fits the action type registerHotKey() expects.
QCoro::Task<> PlayUtil::announceDesktopLyricKey()
{
    Q_EMIT desktopLyricKeyPressed();
    co_return;
}

QString PlayUtil::registerHotKey(Value<HotKey> &value, const HotKey &hotKey, QCoro::Task<> (PlayUtil::*action)())
{
    // Set before registering, so the observable holds the chosen key even when a reason for
    // failure is returned.
    value.set(hotKey);
    return HotKeyManager::instance().registerHotKey(hotKey, [self = QPointer(this), action](const HotKey &pressed) {
        Console::print(QStringLiteral("onKeyDown+")
                       + QString::fromUtf8(QJsonDocument(pressed.toJson()).toJson(QJsonDocument::Compact)));
        // The weak pointer covers a key press arriving after the controller is gone.
        if (self)
            (self.data()->*action)();
    });
}
