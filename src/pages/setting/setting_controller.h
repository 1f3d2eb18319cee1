#pragma once

#include "pages/setting/cache_controller.h"
#include "platform/hot_key.h"

class QWidget;

// The settings page's state: the cache figures of CacheController, and the recording of the
// four global hot keys.
class SettingController : public CacheController
{
    Q_OBJECT
public:
    using CacheController::CacheController;

    static QString formatHotKeyString(const HotKey &hotKey) { return hotKey.displayText(); }
    void showChangeHotKeyDialog(QWidget *context, const HotKey &hotKey, const QString &storageKey);

    // Replaces the key of `storageKey` ("previousSongHotKey", "playHotKey", "nextSongHotKey" or
    // "desktopLyricHotKey") with `recorded`: the old one stops acting, the new one acts at once
    // and is stored. A combination another action of ours uses, or one that cannot be
    // registered, is refused: the old key stays, and the text says why.
    QString changeHotKey(const HotKey &oldKey, const HotKey &recorded, const QString &storageKey);
    // Why the engine's keys cannot act, one line each; empty when all can.
    QStringList hotKeyProblems() const;

private:
    QString registerFor(const QString &storageKey, const HotKey &hotKey);
};

void settingBinding();
