#include "pages/allSong/all_song_top_bar.h"

#include "components/action_menu.h"
#include "components/search_field.h"
#include "framework/ui/icon_button.h"
#include "framework/ui/icons.h"
#include "framework/ui/theme_manager.h"
#include "pages/allSong/all_song_controller.h"
#include "pages/allSong/library_query.h"
#include "platform/console.h"
#include "utils/drive_index/drive_walker.h"
#include "utils/drive_index/library_index.h"
#include "utils/toast_util.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

using namespace std::chrono_literals;

namespace {
QToolButton *iconButton(const QString &glyph, const QString &name, QWidget *parent)
{
    return new IconButton(glyph, name, 20, parent);
}

QPushButton *textButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setAccessibleName(text);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 4px 8px; color: %1; }")
                              .arg(ThemeManager::instance().primary().name()));
    return button;
}
} // namespace

AllSongTopBar::AllSongTopBar(AllSongController *controller, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_right(new QStackedWidget(this))
{
    setFixedHeight(50);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 12, 0);
    row->addWidget(leftGroup(), 1);
    m_right->addWidget(normalGroup());
    m_right->addWidget(batchGroup());
    m_right->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    row->addWidget(m_right);
    framework::observe(controller->isBatchMode, this, [this](bool batch) { m_right->setCurrentIndex(batch ? 1 : 0); });
    connect(controller, &AllSongController::selectionChanged, this, &AllSongTopBar::showSelectionCount);
    showSelectionCount();
}

QWidget *AllSongTopBar::leftGroup()
{
    auto *group = new QWidget(this);
    auto *row = new QHBoxLayout(group);
    row->setContentsMargins(0, 0, 0, 0);
    auto *back = iconButton(Icons::arrowBack, QStringLiteral("返回"), group);
    auto *title = new QLabel(group);
    title->setMinimumWidth(40);
    title->setMaximumWidth(220);
    framework::observe(m_controller->folderName, title, [title](const QString &name) {
        title->setText(title->fontMetrics().elidedText(name, Qt::ElideRight, title->maximumWidth()));
        title->setAccessibleName(name);
    });
    auto *play = textButton(QStringLiteral("开始播放"), group);
    auto *refresh = textButton(QStringLiteral("刷新"), group);
    row->addWidget(back);
    row->addWidget(title);
    row->addSpacing(12);
    row->addWidget(play);
    row->addWidget(refresh);
    row->addStretch();
    connect(back, &QToolButton::clicked, this, &AllSongTopBar::backRequested);
    connect(play, &QPushButton::clicked, this, &AllSongTopBar::playFirstFile);
    connect(refresh, &QPushButton::clicked, this, &AllSongTopBar::reload);
    return group;
}

QWidget *AllSongTopBar::normalGroup()
{
    auto *group = new QWidget(this);
    auto *row = new QHBoxLayout(group);
    row->setContentsMargins(0, 0, 0, 0);
    m_searchArea = new QStackedWidget(group);
    auto *searchButton = iconButton(Icons::search, QStringLiteral("搜索"), group);
    m_searchBox = new SearchField(QStringLiteral("搜索歌曲"), 20, group);
    m_searchArea->addWidget(searchButton);
    m_searchArea->addWidget(m_searchBox);
    m_searchArea->setFixedHeight(32);
    row->addWidget(m_searchArea);
    auto *batch = iconButton(Icons::checklist, QStringLiteral("批量操作"), group);
    row->addWidget(sortButton());
    row->addWidget(batch);
    connect(searchButton, &QToolButton::clicked, this, &AllSongTopBar::openSearch);
    connect(m_searchBox, &SearchField::closeRequested, this, &AllSongTopBar::closeSearch);
    connect(m_searchBox, &QLineEdit::textEdited, m_controller, &AllSongController::searchAsYouType);
    connect(m_searchBox, &QLineEdit::returnPressed, this, [this] {
        Console::print(QStringLiteral("onEditingComplete"));
        m_controller->refresh();
    });
    connect(batch, &QToolButton::clicked, this, [this] { m_controller->setBatchMode(true); });
    return group;
}

QToolButton *AllSongTopBar::sortButton()
{
    auto *button = iconButton(Icons::sort, QStringLiteral("排序"), this);
    connect(button, &QToolButton::clicked, this, [this, button] {
        auto *menu = new ActionMenu(button);
        for (const qint64 type : {1, 2, 4, 3}) {
            menu->addAction(LibraryQuery::sortLabel(type), [controller = m_controller, type] {
                if (controller)
                    controller->changeSortType(type);
            });
        }
        menu->popup(button->mapToGlobal(QPoint(0, button->height())));
    });
    return button;
}

QWidget *AllSongTopBar::batchGroup()
{
    auto *group = new QWidget(this);
    auto *row = new QHBoxLayout(group);
    row->setContentsMargins(0, 0, 0, 0);
    m_selectionButton = textButton(QString(), group);
    auto *selectAll = textButton(QStringLiteral("全选"), group);
    auto *leave = textButton(QStringLiteral("退出批量"), group);
    row->addWidget(m_selectionButton);
    row->addWidget(selectAll);
    row->addWidget(leave);
    connect(m_selectionButton, &QPushButton::clicked, this, &AllSongTopBar::batchAddRequested);
    connect(selectAll, &QPushButton::clicked, this, [this] {
        m_controller->selectAll();
        ToastUtil::showNoticeMessage(7s);
    });
    connect(leave, &QPushButton::clicked, this, [this] { m_controller->setBatchMode(false); });
    return group;
}

void AllSongTopBar::showSelectionCount()
{
    const QString text = QStringLiteral("添加到歌单(已选择%1首)").arg(m_controller->selectedSongs().size());
    m_selectionButton->setText(text);
    m_selectionButton->setAccessibleName(text);
}

void AllSongTopBar::playFirstFile()
{
    const int index = m_controller->firstFileIndex();
    if (index < 0) {
        ToastUtil::showErrorMessage(QStringLiteral("当前列表未发现音乐文件"));
        return;
    }
    m_controller->playIndex(index);
}

void AllSongTopBar::reload()
{
    m_controller->clearList();
    m_controller->refresh();
    // The index looks for changes on the drive too; changed folders are shown again once listed.
    if (LibraryIndex *index = LibraryIndex::current())
        index->walker()->rewalk();
}

void AllSongTopBar::openSearch()
{
    m_controller->isSearchMode.set(true);
    m_searchArea->setCurrentIndex(1);
    m_searchBox->setFocus();
}

void AllSongTopBar::closeSearch()
{
    m_controller->clearList();
    m_controller->isSearchMode.set(false);
    m_searchBox->clear();
    m_controller->searchText.set(QString());
    m_searchArea->setCurrentIndex(0);
    m_controller->refresh();
}
