#include "pages/index/index_page.h"

#include "components/collection_operate_components.h"
#include "framework/registry.h"
#include "pages/home/collection_list_model.h"
#include "pages/home/home_controller.h"
#include "pages/index/collection_tile_delegate.h"
#include "pages/songList/song_list_controller.h"

#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QKeyEvent>
#include <QVBoxLayout>

IndexPage::IndexPage(QWidget *parent)
    : QWidget(parent)
    , m_collections(framework::registry().find<CollectionOperateComponents>())
    , m_grid(new QListView(this))
    , m_empty(new QLabel(QStringLiteral("暂无歌单"), this))
{
    setObjectName(QStringLiteral("IndexPage"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#IndexPage { background: white; }"));
    auto *title = new QLabel(QStringLiteral("歌单列表"), this);
    title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold; color: #333;"));

    auto *delegate = new CollectionTileDelegate(m_grid);
    m_grid->setModel(new CollectionListModel(m_collections, this));
    m_grid->setItemDelegate(delegate);
    m_grid->setAccessibleName(QStringLiteral("歌单列表"));
    m_grid->setViewMode(QListView::IconMode);
    m_grid->setResizeMode(QListView::Adjust);
    m_grid->setMovement(QListView::Static);
    m_grid->setUniformItemSizes(true);
    m_grid->setWrapping(true);
    m_grid->setMouseTracking(true);
    m_grid->setFrameShape(QFrame::NoFrame);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->viewport()->installEventFilter(this);
    connect(delegate, &CollectionTileDelegate::pictureReady, m_grid->viewport(), qOverload<>(&QWidget::update));
    connect(m_grid, &QListView::clicked, this, &IndexPage::onClicked);
    connect(m_grid, &QListView::activated, this, [](const QModelIndex &index) {
        if (auto *home = framework::registry().find<HomeController>())
            home->openCollection(index.data(CollectionListModel::IdRole).toLongLong());
    });
    m_grid->installEventFilter(this);

    m_empty->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_empty->setStyleSheet(QStringLiteral("color: #636363; padding-top: 120px;"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 0);
    column->addWidget(title);
    column->addWidget(m_grid, 1);
    column->addWidget(m_empty, 1);
    if (m_collections)
        connect(m_collections, &CollectionOperateComponents::collectionListChanged, this, &IndexPage::listChanged);
    listChanged();
}

void IndexPage::listChanged()
{
    const bool empty = !m_collections || m_collections->collectionList().isEmpty();
    m_grid->setVisible(!empty);
    m_empty->setVisible(empty);
}

void IndexPage::onClicked(const QModelIndex &index)
{
    const qint64 id = index.data(CollectionListModel::IdRole).toLongLong();
    if (CollectionTileDelegate::playButton(m_grid->visualRect(index)).contains(m_pressedAt)) {
        SongListController::playCollection(id);
        return;
    }
    if (auto *home = framework::registry().find<HomeController>())
        home->openCollection(id);
}

bool IndexPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid->viewport() && event->type() == QEvent::MouseButtonPress)
        m_pressedAt = static_cast<QMouseEvent *>(event)->position().toPoint();
    if (watched == m_grid && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space && m_grid->currentIndex().isValid()) {
        SongListController::playCollection(m_grid->currentIndex().data(CollectionListModel::IdRole).toLongLong());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
