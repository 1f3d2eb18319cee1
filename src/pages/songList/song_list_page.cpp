#include "pages/songList/song_list_page.h"

#include "components/show_song_img.h"
#include "components/song_operate_components.h"
#include "framework/registry.h"
#include "framework/ui/icon_button.h"
#include "framework/ui/icons.h"
#include "framework/ui/navigator.h"
#include "pages/allSong/all_song_list_view.h"
#include "pages/allSong/all_song_row_delegate.h"
#include "pages/home/home_controller.h"
#include "pages/songList/song_list_controller.h"
#include "pages/songList/song_list_header.h"
#include "pages/songList/song_list_model.h"
#include "pages/songList/song_list_row_delegate.h"
#include "utils/play_util.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QUuid>
#include <QVBoxLayout>

namespace {
constexpr int ThumbnailSide = 25;

// The column titles on a light tint of the primary colour, placed like the row's columns.
class ColumnHeader : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0x58, 0x5e, 0xaa, 20));
        painter.setPen(QColor(0x66, 0x66, 0x66));
        const AllSongColumns columns = AllSongColumns::of(rect(), false);
        const int flags = Qt::AlignVCenter | Qt::AlignLeft;
        painter.drawText(columns.name, flags, QStringLiteral("歌曲名称"));
        painter.drawText(columns.size, flags, QStringLiteral("文件大小"));
        painter.drawText(columns.type, flags, QStringLiteral("文件类型"));
        painter.drawText(columns.date, flags, QStringLiteral("添加时间"));
    }
};

ShowSongImg *makeCovers(QObject *parent)
{
    PlayUtil *player = framework::registry().find<PlayUtil>();
    return new ShowSongImg(player ? player->imgCacheManager() : nullptr, ThumbnailSide, parent);
}
} // namespace

SongListPage::SongListPage(QWidget *parent)
    : QWidget(parent)
    , m_pageTag(QUuid::createUuid().toString(QUuid::WithoutBraces))
    , m_controller(framework::registry().put(new SongListController, m_pageTag))
    , m_header(new SongListHeader(m_controller, this))
    , m_list(new AllSongListView(this))
    , m_body(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("SongListPage"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#SongListPage { background: white; }"));
    noteTag();
    m_list->setAccessibleName(QStringLiteral("歌曲列表"));
    m_list->setModel(new SongListModel(m_controller, makeCovers(this), this));
    m_list->setItemDelegate(new SongListRowDelegate(m_list));
    m_list->setUniformItemSizes(true);
    m_body->addWidget(m_list);
    m_body->addWidget(emptyState());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    auto *columns = new ColumnHeader(this);
    columns->setFixedHeight(32);
    layout->addWidget(columns);
    layout->addWidget(m_body, 1);

    connect(m_header, &SongListHeader::backRequested, this, [this] {
        for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
            if (auto *navigator = qobject_cast<framework::Navigator *>(w)) {
                navigator->pop();
                return;
            }
        }
    });
    connect(m_list, &AllSongListView::rowDoubleTapped, m_controller, &SongListController::playIndex);
    connect(m_list, &AllSongListView::rowActivated, m_controller, &SongListController::playIndex);
    connect(m_list, &AllSongListView::activated, m_controller,
            [this](const QModelIndex &index) { m_controller->playIndex(index.row()); });
    connect(m_list, &AllSongListView::rowContextMenu, this, &SongListPage::showRowMenu);
    connect(m_controller, &SongListController::listChanged, this, &SongListPage::showListOrEmpty);
    showListOrEmpty();
}

void SongListPage::noteTag()
{
    if (auto *home = framework::registry().find<HomeController>())
        home->currentSongListTag = m_pageTag;
}

void SongListPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    noteTag();
}

QWidget *SongListPage::emptyState()
{
    auto *empty = new QWidget(this);
    auto *row = new QHBoxLayout(empty);
    auto *icon = glyphPicture(Icons::help, 20, QColor(0x63, 0x63, 0x63), empty);
    auto *text = new QLabel(QStringLiteral("暂无歌曲"), empty);
    text->setStyleSheet(QStringLiteral("color: #636363;"));
    row->addStretch(1);
    row->addWidget(icon);
    row->addWidget(text);
    row->addStretch(1);
    return empty;
}

void SongListPage::showListOrEmpty()
{
    const bool empty = m_controller->songsOfCollection().isEmpty() && !m_controller->isLoading();
    m_body->setCurrentIndex(empty ? 1 : 0);
}

void SongListPage::showRowMenu(int row, const QPoint &globalPos)
{
    auto *operate = framework::registry().find<SongOperateComponent>();
    if (!operate || row < 0 || row >= m_controller->songsOfCollection().size())
        return;
    QPointer<SongListController> controller(m_controller);
    operate->showRowMenu(this, globalPos,
                         {row, m_controller->songsOfCollection().at(row), QStringLiteral("/songList"), m_pageTag,
                          [controller, row] {
                              if (controller)
                                  controller->playIndex(row);
                          },
                          [controller, row] {
                              if (controller)
                                  controller->nextToPlay(row);
                          }});
}
