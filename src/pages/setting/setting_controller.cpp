/*
 * Swaps one global hot key for another, going back to the old one when the new one is refused, and
 * gathers the reasons why keys cannot act. One table ties each action's stored setting to its
 * label and to the engine's live value, so the clash check, the saving and the problem report walk
 * the same list. A change goes from clash check to unregistering, registering and storing, in that
 * order, so a refused key is not written to the settings.
 */
#include "pages/setting/setting_controller.h"

#include "framework/registry.h"
#include "pages/setting/hot_key_record_dialog.h"
#include "platform/hot_key_manager.h"
#include "platform/settings.h"
#include "utils/play_util.h"

namespace {
struct Action
{
    const SettingValue<QJsonObject> *setting;
    const char *label;
    framework::Observable<HotKey> PlayUtil::*value;
};

const QList<Action> &actions()
{
    static const QList<Action> all{
        {&Settings::previousSongHotKey, "上一曲", &PlayUtil::previousSongHotKey},
        {&Settings::playHotKey, "播放/暂停", &PlayUtil::playHotKey},
        {&Settings::nextSongHotKey, "下一曲", &PlayUtil::nextSongHotKey},
        {&Settings::desktopLyricHotKey, "桌面歌词", &PlayUtil::desktopLyricHotKey},
    };
    return all;
}
} // namespace

void SettingController::showChangeHotKeyDialog(QWidget *context, const HotKey &hotKey, const QString &storageKey)
{
    auto *dialog = new HotKeyRecordDialog(this, hotKey, storageKey, context);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

QString SettingController::changeHotKey(const HotKey &oldKey, const HotKey &recorded, const QString &storageKey)
{
    if (!engine())
        return QStringLiteral("播放器尚未就绪");
    // The action being changed is skipped, so recording its present combination again is no clash
    // with itself.
    for (const Action &action : actions()) {
        if (action.setting->key() != storageKey && (engine()->*action.value)().sameCombination(recorded))
            return QStringLiteral("%1 已用于“%2”").arg(recorded.displayText(), QString::fromUtf8(action.label));
    }
    // The old key is released first; when the new one is refused, the old one is registered again
    // through the same path and the reason goes to the caller.
    HotKeyManager::instance().unregister(oldKey);
    const QString problem = registerFor(storageKey, recorded);
    if (!problem.isEmpty()) {
        registerFor(storageKey, oldKey);
        return problem;
    }
    for (const Action &action : actions()) {
        if (action.setting->key() == storageKey)
            action.setting->set(recorded.toJson());
    }
    return {};
}

// Needs an engine, which changeHotKey has tested. A name that matches none of the three
// comparisons goes to the next-song key.
QString SettingController::registerFor(const QString &storageKey, const HotKey &hotKey)
{
    if (storageKey == Settings::previousSongHotKey.key())
        return engine()->registerPreviousSongHotKey(hotKey);
    if (storageKey == Settings::playHotKey.key())
        return engine()->registerPlayHotKey(hotKey);
    if (storageKey == Settings::desktopLyricHotKey.key())
        return engine()->registerDesktopLyricHotKey(hotKey);
    return engine()->registerNextSongHotKey(hotKey);
}

QStringList SettingController::hotKeyProblems() const
{
    QStringList problems;
    if (!engine())
        return problems;
    for (const Action &action : actions()) {
        const QString problem = HotKeyManager::instance().problemOf((engine()->*action.value)());
        if (!problem.isEmpty())
            problems.append(problem);
    }
    return problems;
}

void settingBinding()
{
    framework::registry().lazyPut<SettingController>(
        [] { return new SettingController(framework::registry().find<PlayUtil>()); });
}
