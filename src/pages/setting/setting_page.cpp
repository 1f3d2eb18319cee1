#include "pages/setting/setting_page.h"

#include "components/back_bar.h"
#include "framework/registry.h"
#include "framework/ui/icons.h"
#include "framework/ui/theme_manager.h"
#include "pages/setting/cache_row.h"
#include "pages/setting/loudness_rows.h"
#include "pages/setting/setting_controller.h"
#include "pages/setting/setting_section.h"
#include "platform/settings.h"
#include "utils/play/sound_state.h"
#include "utils/play_util.h"
#include "utils/toast_util.h"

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
    rows->addWidget(new CacheRow(m_controller, CacheController::Song, CacheRow::WithCleanButton, section));
    rows->addWidget(note(QStringLiteral("以下信息占用空间较小，不建议清理"), section));
    for (CacheController::Cache cache : {CacheController::Img, CacheController::Info, CacheController::ExternalLyric})
        rows->addWidget(new CacheRow(m_controller, cache, CacheRow::WithCleanButton, section));
    return section;
}

QWidget *SettingPage::soundSection()
{
    QWidget *section = nullptr;
    QVBoxLayout *rows = settingSection(QStringLiteral("声音"), this, &section);
    rows->addWidget(new LoudnessRows(m_engine->sound()->loudness(), section));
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

QWidget *SettingPage::hotKeyRow(const QString &label, const char *storageKey, int action)
{
    framework::Observable<HotKey> *const keys[] = {&m_engine->previousSongHotKey, &m_engine->playHotKey,
                                                   &m_engine->nextSongHotKey, &m_engine->desktopLyricHotKey};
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
    m_problemsShown = true;
    const QStringList problems = m_controller->hotKeyProblems();
    if (!problems.isEmpty())
        ToastUtil::showNoticeText(problems.join(u'\n'));
}
