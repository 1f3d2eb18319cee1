/*
 * Builds the settings page from a cache, a sound and a hot-key section, each a card filled with
 * rows, and keeps the rows in step with the engine. Labels and the device box subscribe to the
 * engine's observables and redraw from them; clicks go the other way, to the controller, the
 * output device or the navigation. Failed hot-key registrations are reported on the first show,
 * not during construction.
 */
#include "pages/setting/setting_page.h"

#include "components/back_bar.h"
#include "framework/navigation.h"
#include "framework/registry.h"
#include "framework/ui/icons.h"
#include "framework/ui/theme_manager.h"
#include "pages/setting/cache_cap_row.h"
#include "pages/setting/cache_row.h"
#include "pages/setting/loudness_rows.h"
#include "pages/setting/setting_controller.h"
#include "pages/setting/setting_section.h"
#include "platform/settings.h"
#include "utils/play/equalizer.h"
#include "utils/play/output_device.h"
#include "utils/play/sound_state.h"
#include "utils/play_util.h"
#include "utils/toast_util.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
QLabel *note(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: #636363; font-size: 13px; padding: 4px 15px;"));
    return label;
}
} // namespace

// Both lookups may give null, and the page shrinks to match: without a controller just the bar and
// empty space remain, without the engine just the cache section is added. The section builders
// rely on these tests and use the pointers unchecked.
SettingPage::SettingPage(QWidget *parent)
    : QWidget(parent)
    , m_controller(framework::registry().find<SettingController>())
    , m_engine(framework::registry().find<PlayUtil>())
{
    setObjectName(QStringLiteral("SettingPage"));
    setAccessibleName(QStringLiteral("设置"));
    auto *column = backBarPageColumn(this, Icons::settings, QStringLiteral("设置"));
    if (m_controller) {
        column->addWidget(cacheSection());
        if (m_engine) {
            column->addWidget(soundSection());
            column->addWidget(hotKeySection());
        }
    }
    column->addStretch(1);
}

QWidget *SettingPage::cacheSection()
{
    QWidget *section = nullptr;
    QVBoxLayout *rows = settingSection(QStringLiteral("缓存管理"), this, &section);
    rows->addWidget(cacheCapRow(m_controller, section));
    rows->addWidget(new CacheRow(m_controller, CacheController::Song, CacheRow::WithCleanButton, section));
    rows->addWidget(note(QStringLiteral("以下信息占用空间较小，不建议清理"), section));
    for (CacheController::Cache cache : {CacheController::Img, CacheController::Info, CacheController::ExternalLyric})
        rows->addWidget(new CacheRow(m_controller, cache, CacheRow::WithCleanButton, section));
    return section;
}

QWidget *SettingPage::soundSection()
{
    QWidget *section = nullptr;
    QVBoxLayout *rows = settingSection(QStringLiteral("音效"), this, &section);
    SoundState *sound = m_engine->sound();

    // What the equalizer does now, and the button that opens its page.
    auto *control = new QWidget(section);
    auto *line = new QHBoxLayout(control);
    line->setContentsMargins(0, 0, 0, 0);
    auto *state = new QLabel(control);
    line->addWidget(state);
    auto *open = new QPushButton(QStringLiteral("调整"), control);
    open->setFlat(true);
    open->setCursor(Qt::PointingHandCursor);
    open->setAccessibleName(QStringLiteral("调整均衡器"));
    open->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 4px 8px; color: %1; }")
                            .arg(ThemeManager::instance().primary().name()));
    line->addWidget(open);
    Equalizer *equalizer = sound->equalizer();
    // Reads both observables afresh, so one function serves either change: the preset's name while
    // the equalizer is on, a fixed text while it is off.
    const auto describe = [state, equalizer] {
        state->setText(equalizer->enabled() ? equalizer->preset() : QStringLiteral("未开启"));
    };
    connect(&equalizer->enabled, &framework::ObservableBase::changed, state, describe);
    connect(&equalizer->preset, &framework::ObservableBase::changed, state, describe);
    // The connections report later changes; the first text has to be set by hand.
    describe();
    connect(open, &QPushButton::clicked, this, [] { framework::Navigation::toNamed(QStringLiteral("/equalizer")); });
    rows->addWidget(settingRow(section, Icons::equalizer, QStringLiteral("均衡器"), control));

    auto *devices = new QComboBox(section);
    devices->setAccessibleName(QStringLiteral("输出设备"));
    devices->setMinimumWidth(260);
    devices->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    OutputDevice *output = sound->outputDevice();
    const auto fill = [devices, output] {
        const QSignalBlocker quiet(devices);
        devices->clear();
        // Shows the description, or the name when there is none, and keeps the name as item data,
        // which is what selecting and choosing work with.
        for (const PlayService::AudioDevice &device : output->devices())
            devices->addItem(device.description.isEmpty() ? device.name : device.description, device.name);
        if (devices->count() == 0)
            devices->addItem(OutputDevice::SystemChoiceText, QString());
        // findData gives -1 when the chosen device is not in the list, and max turns that into 0,
        // the first entry. The choice itself is left alone, so the device is selected again once
        // it is back in the list.
        devices->setCurrentIndex(std::max(0, devices->findData(output->chosen())));
    };
    connect(&output->devices, &framework::ObservableBase::changed, devices, fill);
    connect(&output->chosen, &framework::ObservableBase::changed, devices, fill);
    fill();
    // activated comes from the user's picks and not from setCurrentIndex, so a refill cannot
    // choose a device.
    connect(devices, &QComboBox::activated, output, [devices, output](int index) {
        output->choose(devices->itemData(index).toString());
    });
    rows->addWidget(settingRow(section, Icons::speaker, QStringLiteral("输出设备"), devices));
    rows->addWidget(new LoudnessRows(sound->loudness(), section));
    return section;
}

QWidget *SettingPage::hotKeySection()
{
    QWidget *section = nullptr;
    QVBoxLayout *rows = settingSection(QStringLiteral("快捷键设置"), this, &section);
    rows->addWidget(hotKeyRow(QStringLiteral("上一曲"), "previousSongHotKey", 0));
    rows->addWidget(hotKeyRow(QStringLiteral("播放/暂停"), "playHotKey", 1));
    rows->addWidget(hotKeyRow(QStringLiteral("下一曲"), "nextSongHotKey", 2));
    // Shows the desktop lyric window, unlocks it when locked, hides it otherwise.
    rows->addWidget(hotKeyRow(QStringLiteral("桌面歌词"), "desktopLyricHotKey", 3));
    return section;
}

// action indexes keys, so it must lie between 0 and 3 and mean the same action as storageKey: 1
// goes with "playHotKey". A mismatch would show one key and change another.
QWidget *SettingPage::hotKeyRow(const QString &label, const char *storageKey, int action)
{
    framework::Observable<HotKey> *const keys[] = {&m_engine->previousSongHotKey, &m_engine->playHotKey,
                                                   &m_engine->nextSongHotKey, &m_engine->desktopLyricHotKey};
    // Refers to the engine's own observable, not to the local array, so the click handler may
    // still use it after this method has returned; the engine has to outlive the row's clicks.
    framework::Observable<HotKey> &key = *keys[action];
    auto *row = new QWidget(this);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(15, 4, 15, 4);
    auto *icon = new QLabel(Icons::keyboard, row);
    icon->setFont(Icons::font(20));
    line->addWidget(icon);
    line->addWidget(new QLabel(label, row), 1);
    auto *text = new QLabel(row);
    line->addWidget(text);
    framework::observe(key, text, [text](const HotKey &hotKey) {
        text->setText(SettingController::formatHotKeyString(hotKey));
    });
    auto *change = new QPushButton(QStringLiteral("修改"), row);
    change->setFlat(true);
    change->setCursor(Qt::PointingHandCursor);
    change->setAccessibleName(QStringLiteral("修改") + label);
    change->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 4px 8px; color: %1; }")
                              .arg(ThemeManager::instance().primary().name()));
    const QString storage = QString::fromLatin1(storageKey);
    // The key is read at the click, so the dialog gets the combination in force then, not the one
    // from when the row was built.
    connect(change, &QPushButton::clicked, this, [this, &key, storage] {
        m_controller->showChangeHotKeyDialog(this, key(), storage);
    });
    line->addWidget(change);
    return row;
}

void SettingPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Keys that could not be registered are told once, when the page first shows.
    if (m_problemsShown || !m_controller)
        return;
    // Set before the query, so an empty result counts as told too and later shows do not ask
    // again.
    m_problemsShown = true;
    const QStringList problems = m_controller->hotKeyProblems();
    if (!problems.isEmpty())
        ToastUtil::showNoticeText(problems.join(u'\n'));
}
