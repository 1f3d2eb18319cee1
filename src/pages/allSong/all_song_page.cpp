#include "pages/allSong/all_song_page.h"

#include "components/cache_song_img.h"
#include "components/song_deletion.h"
#include "framework/registry.h"
#include "framework/ui/navigator.h"
#include "framework/ui/pictures.h"
#include "models/song.h"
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
#include "utils/play_util.h"
#include "utils/toast_util.h"

#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QStackedWidget>
#include <QUuid>
#include <QVBoxLayout>

namespace {
const Logger s_log("AllSongPage");
constexpr int ContextMenuHeight = 140;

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
        painter.setPen(QColor(0x88, 0x88, 0x88));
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
    layout->addWidget(m_body, 1);
    layout->addWidget(m_footer);

    connect(m_topBar, &AllSongTopBar::backRequested, this, [this] {
        if (framework::Navigator *nav = navigator())
            nav->pop();
    });
    connect(m_topBar, &AllSongTopBar::batchAddRequested, this, [this] { Q_EMIT batchAddRequested(m_pageTag); });
    connect(m_list, &AllSongListView::rowTapped, this, &AllSongPage::onTap);
    connect(m_list, &AllSongListView::rowDoubleTapped, this, &AllSongPage::onDoubleTap);
    connect(m_list, &AllSongListView::rowLongPressed, this, &AllSongPage::onLongPress);
    connect(m_list, &AllSongListView::rowContextMenu, this, &AllSongPage::onContextMenu);
    connect(m_list, &AllSongListView::scrolledToBottom, m_controller, &AllSongController::onScrolledToBottom);
    connect(m_controller, &AllSongController::listChanged, this, &AllSongPage::showListOrEmpty);
    connect(this, &AllSongPage::deleteRequested, this, [this](int row, const QString &fileId, const QString &name) {
        if (auto *deletion = framework::registry().find<SongDeletion>())
            deletion->showDeleteConfirm(this, row, fileId, name, QStringLiteral("/allSong"), m_pageTag);
    });
    showListOrEmpty();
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
    return empty;
}

void AllSongPage::showListOrEmpty()
{
    const bool empty = m_controller->isEmptyFolder();
    // The picture is drawn the first time a folder turns out empty, not for every page.
    if (empty && m_emptyPicture->pixmap().isNull())
        m_emptyPicture->setPixmap(Pictures::svg(QStringLiteral(":/img/empty.svg"), QSize(250, 250)));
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

void AllSongPage::onLongPress(int row)
{
    s_log.fine(QStringLiteral("长按"));
    if (!m_controller->driveList().at(row).isFile) {
        ToastUtil::showErrorMessage(QStringLiteral("请长按文件进入批量模式"));
        return;
    }
    m_controller->setBatchMode(true);
}

int AllSongPage::contextMenuTop(int pointerY, int windowHeight)
{
    return pointerY + ContextMenuHeight > windowHeight ? windowHeight - ContextMenuHeight : pointerY;
}

void AllSongPage::onContextMenu(int row, const QPoint &globalPos)
{
    Console::print(QStringLiteral("123"));
    const DriveListItem item = m_controller->driveList().at(row);
    if (m_controller->isBatchMode() || !item.isFile)
        return;
    if (m_menu)
        m_menu->close();
    m_menu = new QMenu(this);
    m_menu->setAttribute(Qt::WA_DeleteOnClose);
    m_menu->addAction(QStringLiteral("播放"), this, [this, row] { m_controller->playIndex(row); });
    m_menu->addAction(QStringLiteral("下一首播放"), this, [this, row] {
        m_controller->nextToPlay(row);
        ToastUtil::showSuccessMessage(QStringLiteral("已加入下一首播放"));
    });
    m_menu->addAction(QStringLiteral("添加到歌单"), this,
                      [this, item] { Q_EMIT addToPlaylistRequested(AllSongController::songOf(item)); });
    m_menu->addAction(QStringLiteral("删除歌曲"), this,
                      [this, row, item] { Q_EMIT deleteRequested(row, item.fileId, item.name, m_pageTag); });
    QWidget *top = window();
    QPoint local = top->mapFromGlobal(globalPos);
    local.setY(contextMenuTop(local.y(), top->height()));
    m_menu->popup(top->mapToGlobal(local));
}
