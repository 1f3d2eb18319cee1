#include "pages/allSong/all_song_page.h"

#include "components/cache_song_img.h"
#include "components/collection_operate_components.h"
#include "components/collection_sheets.h"
#include "components/song_operate_components.h"
#include "framework/registry.h"
#include "framework/ui/navigator.h"
#include "framework/ui/pictures.h"
#include "framework/ui/theme_manager.h"
#include "pages/allSong/added_song_controller.h"
#include "pages/allSong/all_song_controller.h"
#include "pages/allSong/all_song_footer.h"
#include "pages/allSong/all_song_list_model.h"
#include "pages/allSong/all_song_list_view.h"
#include "pages/allSong/all_song_row_delegate.h"
#include "pages/allSong/all_song_top_bar.h"
#include "pages/home/home_controller.h"
#include "platform/console.h"
#include "platform/logger.h"
#include "utils/drive_index/library_index.h"
#include "utils/play_util.h"
#include "utils/toast_util.h"

#include <QLabel>
#include <QPainter>
#include <QShortcut>
#include <QStackedWidget>
#include <QUuid>
#include <QVBoxLayout>

namespace {
const Logger s_log("AllSongPage");

// The column titles, placed like the row's columns.
class ColumnHeader : public QWidget
{
public:
    ColumnHeader(AllSongController *controller, QWidget *parent)
        : QWidget(parent)
        , m_controller(controller)
    {
        setFixedHeight(32);
        connect(&controller->isBatchMode, &framework::ObservableBase::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(QColor(0x63, 0x63, 0x63));
        const AllSongColumns columns = AllSongColumns::of(rect(), m_controller && m_controller->isBatchMode());
        const int flags = Qt::AlignVCenter | Qt::AlignLeft;
        painter.drawText(columns.name, flags, QStringLiteral("文件名称"));
        painter.drawText(columns.size, flags, QStringLiteral("文件大小"));
        painter.drawText(columns.type, flags, QStringLiteral("文件类型"));
        painter.drawText(columns.date, flags, QStringLiteral("添加时间"));
    }

private:
    QPointer<AllSongController> m_controller;
};

// A sub-folder's arguments come with its route, or (as the home window opens pages) through
// the home controller's routeArguments.
QVariantMap folderArguments(const QVariantMap &routeArguments)
{
    if (!routeArguments.isEmpty())
        return routeArguments;
    HomeController *home = framework::registry().find<HomeController>();
    return home ? home->routeArguments : QVariantMap();
}

CacheSongImg *makeCovers(QObject *parent)
{
    PlayUtil *player = framework::registry().find<PlayUtil>();
    return new CacheSongImg(player ? player->imgCacheManager() : nullptr, parent);
}
} // namespace

AllSongPage::AllSongPage(const QVariantMap &arguments, QWidget *parent)
    : QWidget(parent)
    , m_pageTag(QUuid::createUuid().toString(QUuid::WithoutBraces))
    , m_controller(framework::registry().put(new AllSongController(folderArguments(arguments)), m_pageTag))
    , m_topBar(new AllSongTopBar(m_controller, this))
    , m_model(new AllSongListModel(m_controller, framework::registry().find<AddedSongController>(), makeCovers(this),
                                   this))
    , m_list(new AllSongListView(this))
    , m_body(new QStackedWidget(this))
    , m_footer(new AllSongFooter(m_controller, this))
{
    setObjectName(QStringLiteral("AllSongPage"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#AllSongPage { background: white; }"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new AllSongRowDelegate(m_list));
    m_body->addWidget(m_list);
    m_body->addWidget(emptyState());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_topBar);
    layout->addWidget(new ColumnHeader(m_controller, this));
    layout->addWidget(indexStatusLine());
    layout->addWidget(m_body, 1);
    layout->addWidget(m_footer);

    connect(m_topBar, &AllSongTopBar::backRequested, this, [this] {
        if (framework::Navigator *nav = navigator())
            nav->pop();
    });
    connect(m_topBar, &AllSongTopBar::batchAddRequested, this, [this] {
        auto *collections = framework::registry().find<CollectionOperateComponents>();
        auto *home = framework::registry().find<HomeController>();
        if (collections && home)
            CollectionSheets::showBatchSongRelation(collections, home->innerContext, m_pageTag);
    });
    auto *find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, [this] {
        if (!m_controller->isBatchMode())
            m_topBar->openSearch();
    });
    connect(m_list, &AllSongListView::rowTapped, this, &AllSongPage::onTap);
    connect(m_list, &AllSongListView::rowDoubleTapped, this, &AllSongPage::onDoubleTap);
    connect(m_list, &AllSongListView::rowActivated, this, &AllSongPage::onActivate);
    connect(m_list, &AllSongListView::rowLongPressed, this, &AllSongPage::onLongPress);
    connect(m_list, &AllSongListView::rowContextMenu, this, &AllSongPage::onContextMenu);
    connect(m_list, &AllSongListView::scrolledToBottom, m_controller, &AllSongController::onScrolledToBottom);
    connect(m_controller, &AllSongController::listChanged, this, &AllSongPage::showListOrEmpty);
    showListOrEmpty();
}

QWidget *AllSongPage::indexStatusLine()
{
    auto *line = new QLabel(this);
    line->setObjectName(QStringLiteral("indexStatusLine"));
    line->setContentsMargins(12, 2, 12, 2);
    line->setStyleSheet(QStringLiteral("color: #636363;"));
    line->hide();
    if (LibraryIndex *index = LibraryIndex::current()) {
        framework::observe(index->statusText, line, [line](const QString &text) {
            line->setText(text);
            line->setVisible(!text.isEmpty());
        });
    }
    return line;
}

QWidget *AllSongPage::emptyState()
{
    auto *empty = new QWidget(this);
    auto *column = new QVBoxLayout(empty);
    m_emptyPicture = new QLabel(empty);
    m_emptyPicture->setAlignment(Qt::AlignCenter);
    auto *text = new QLabel(QStringLiteral("暂无歌曲"), empty);
    text->setAlignment(Qt::AlignCenter);
    column->addStretch();
    column->addWidget(m_emptyPicture);
    column->addWidget(text);
    column->addStretch();
    // The picture is drawn in the theme's colour: drawn again when the theme changes.
    connect(&ThemeManager::instance(), &ThemeManager::themeChanged, m_emptyPicture, [this] {
        if (!m_emptyPicture->pixmap().isNull())
            m_emptyPicture->setPixmap(emptyPicture());
    });
    return empty;
}

QPixmap AllSongPage::emptyPicture()
{
    return Pictures::themedSvg(QStringLiteral(":/img/empty.svg"), QSize(250, 250));
}

void AllSongPage::showListOrEmpty()
{
    const bool empty = m_controller->isEmptyFolder();
    // The picture is drawn the first time a folder turns out empty, not for every page.
    if (empty && m_emptyPicture->pixmap().isNull())
        m_emptyPicture->setPixmap(emptyPicture());
    m_body->setCurrentIndex(empty ? 1 : 0);
}

framework::Navigator *AllSongPage::navigator() const
{
    return framework::Navigator::of(this);
}

void AllSongPage::onTap(int row)
{
    const DriveListItem &item = m_controller->driveList().at(row);
    if (!m_controller->isBatchMode()) {
        if (!item.isFile)
            openFolder(row);
        return;
    }
    if (!item.isFile) {
        ToastUtil::showErrorMessage(QStringLiteral("不能选择文件夹"));
        return;
    }
    toggleSelection(row);
}

void AllSongPage::openFolder(int row)
{
    const DriveListItem &item = m_controller->driveList().at(row);
    QVariantMap arguments;
    arguments.insert(QStringLiteral("parentFileName"), item.name);
    arguments.insert(QStringLiteral("parentFileId"), item.fileId);
    if (HomeController *home = framework::registry().find<HomeController>())
        home->routeArguments = arguments;
    if (framework::Navigator *nav = navigator())
        nav->push(QStringLiteral("/allSong"), arguments);
}

void AllSongPage::toggleSelection(int row)
{
    const DriveListItem &item = m_controller->driveList().at(row);
    if (m_controller->isSelected(item.fileId))
        m_controller->removeSelectedSong(item.fileId);
    else
        m_controller->addSelectedSong(item.fileId, AllSongController::songOf(item));
}

void AllSongPage::onDoubleTap(int row)
{
    if (!m_controller->isBatchMode() && m_controller->driveList().at(row).isFile)
        m_controller->playIndex(row);
}

void AllSongPage::onActivate(int row)
{
    if (m_controller->isBatchMode() || !m_controller->driveList().at(row).isFile)
        onTap(row);
    else
        m_controller->playIndex(row);
}

void AllSongPage::onLongPress(int row)
{
    s_log.fine(QStringLiteral("长按"));
    if (!m_controller->driveList().at(row).isFile) {
        ToastUtil::showErrorMessage(QStringLiteral("请长按文件进入批量模式"));
        return;
    }
    m_controller->setBatchMode(true);
}

void AllSongPage::onContextMenu(int row, const QPoint &globalPos)
{
    const DriveListItem item = m_controller->driveList().at(row);
    auto *operate = framework::registry().find<SongOperateComponent>();
    if (m_controller->isBatchMode() || !item.isFile || !operate)
        return;
    QPointer<AllSongController> controller(m_controller);
    operate->showRowMenu(this, globalPos,
                         {row, AllSongController::songOf(item), QStringLiteral("/allSong"), m_pageTag,
                          [controller, row] {
                              if (controller)
                                  controller->playIndex(row);
                          },
                          [controller, row] {
                              if (controller)
                                  controller->nextToPlay(row);
                          }});
}
