#include "pages/home/home_sidebar.h"

#include "components/action_menu.h"
#include "components/collection_operate_components.h"
#include "components/row_list_view.h"
#include "framework/ui/fade_in.h"
#include "framework/ui/icon_button.h"
#include "framework/ui/icons.h"
#include "framework/ui/theme_manager.h"
#include "pages/home/collection_list_model.h"
#include "pages/home/collection_row_delegate.h"
#include "pages/home/home_controller.h"
#include "utils/toast_util.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {
QLabel *passiveLabel(const QString &text, const QString &style, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(style);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

QToolButton *smallIconButton(const QString &icon, const QString &name, QWidget *parent)
{
    auto *button = new IconButton(icon, name, 18, parent);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; color: #666; }"));
    return button;
}
} // namespace

HomeSidebar::HomeSidebar(HomeController *home, CollectionOperateComponents *collections, QWidget *parent)
    : QWidget(parent)
    , m_home(home)
    , m_collections(collections)
    , m_model(new CollectionListModel(collections, this))
    , m_delegate(new CollectionRowDelegate(this))
    , m_list(new RowListView(this))
    , m_empty(new QLabel(this))
    , m_fade(framework::fadeIn(this, [this](qreal opacity) {
        m_delegate->setOpacity(opacity);
        m_list->viewport()->update();
    }))
{
    setFixedWidth(Width);
    setObjectName(QStringLiteral("homeSidebar"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#homeSidebar { background: white; border-right: 1px solid #e6e6e6; }"));

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("sidebarContent"));
    content->setStyleSheet(QStringLiteral("#sidebarContent { background: white; }"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 10, 1, 10);
    column->setSpacing(0);

    m_homeEntry = entry(Icons::home, QStringLiteral("首页"), QStringLiteral("Lumora音乐"));
    m_libraryEntry = entry(Icons::libraryMusic, QStringLiteral("音乐库"), QStringLiteral("我的个人音乐库"));
    connect(m_homeEntry, &QPushButton::clicked, home, &HomeController::toIndexPage);
    connect(m_libraryEntry, &QPushButton::clicked, home, &HomeController::openAllSong);
    column->addWidget(m_homeEntry);
    column->addWidget(m_libraryEntry);
    column->addWidget(header());

    m_list->setModel(m_model);
    m_list->setItemDelegate(m_delegate);
    m_list->setAccessibleName(QStringLiteral("我的歌单"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setMouseTracking(true);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) { m_list->activateRow(index.row()); });
    connect(m_list, &RowListView::rowActivated, this, [this](int row) {
        m_home->openCollection(m_model->index(row).data(CollectionListModel::IdRole).toLongLong());
    });
    connect(m_list, &QListView::customContextMenuRequested, this, &HomeSidebar::showRowMenu);
    column->addWidget(m_list);

    m_empty->setText(QStringLiteral("暂无歌单，<a href=\"create\" style=\"color:%1; text-decoration:none;\">点击创建</a>")
                         .arg(ThemeManager::instance().primary().name()));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setAccessibleName(QStringLiteral("暂无歌单，点击创建"));
    m_empty->setStyleSheet(QStringLiteral("color: #636363; padding: 20px;"));
    connect(m_empty, &QLabel::linkActivated, this, &HomeSidebar::addRequested);
    column->addWidget(m_empty);
    column->addStretch(1);
    scroll->setWidget(content);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 1, 0); // leaves the right border showing
    layout->addWidget(scroll);

    connect(collections, &CollectionOperateComponents::collectionListChanged, this, &HomeSidebar::listChanged);
    connect(&home->currentRoute, &framework::ObservableBase::changed, this, &HomeSidebar::markOpenPage);
    connect(&home->currentCollectionId, &framework::ObservableBase::changed, this, &HomeSidebar::markOpenPage);
    listChanged();
}

// One row stands out, the one of the page that shows: an entry or a playlist, never both.
void HomeSidebar::markOpenPage()
{
    const QString route = m_home->currentRoute();
    for (auto [entry, open] : {std::pair{m_homeEntry, route == HomeController::IndexRoute},
                               std::pair{m_libraryEntry, route == HomeController::AllSongRoute}}) {
        entry->setProperty("open", open);
        entry->style()->unpolish(entry);
        entry->style()->polish(entry);
    }
    const QVariant playlist = m_home->currentCollectionId();
    m_list->clearSelection();
    for (int row = 0; playlist.isValid() && row < m_model->rowCount(); ++row) {
        const QModelIndex index = m_model->index(row, 0);
        if (index.data(CollectionListModel::IdRole) == playlist)
            m_list->selectionModel()->select(index, QItemSelectionModel::Select);
    }
}

QPushButton *HomeSidebar::entry(const QString &icon, const QString &title, const QString &subtitle)
{
    auto *button = new QPushButton(this);
    button->setAccessibleName(title);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedHeight(64);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; text-align: left; }"
                                         "QPushButton:hover { background: #f3f3f3; }"
                                         "QPushButton[open=\"true\"] { background: %1; }")
                              .arg(ThemeManager::instance().theme().cardTint.name()));
    auto *row = new QHBoxLayout(button);
    row->setContentsMargins(15, 0, 15, 0);
    row->setSpacing(12);
    auto *glyph = themedGlyphPicture(icon, 26, button);
    glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(glyph);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addStretch(1);
    texts->addWidget(passiveLabel(title, QStringLiteral("font-size: 15px; color: #333;"), button));
    texts->addWidget(passiveLabel(subtitle, QStringLiteral("font-size: 12px; color: #636363;"), button));
    texts->addStretch(1);
    row->addLayout(texts, 1);
    return button;
}

QWidget *HomeSidebar::header()
{
    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(15, 12, 10, 6);
    row->addWidget(passiveLabel(QStringLiteral("我的歌单"), QStringLiteral("font-size: 14px; color: #666;"), bar), 1);
    auto *refresh = smallIconButton(Icons::refresh, QStringLiteral("刷新"), bar);
    auto *add = smallIconButton(Icons::add, QStringLiteral("新建歌单"), bar);
    connect(refresh, &QToolButton::clicked, this, [this] {
        m_collections->getCollectionList();
        ToastUtil::showSuccessMessage(QStringLiteral("已刷新"));
    });
    connect(add, &QToolButton::clicked, this, &HomeSidebar::addRequested);
    row->addWidget(refresh);
    row->addWidget(add);
    return bar;
}

void HomeSidebar::listChanged()
{
    const int rows = m_model->rowCount();
    m_list->setVisible(rows > 0);
    m_empty->setVisible(rows == 0);
    // The sidebar scrolls as one block: the list is as tall as its rows.
    m_list->setFixedHeight(rows * CollectionRowDelegate::RowHeight);
    m_fade->stop();
    m_fade->start();
    markOpenPage();
}

void HomeSidebar::showRowMenu(const QPoint &at)
{
    const QModelIndex index = m_list->indexAt(at);
    if (!index.isValid())
        return;
    if (m_menu)
        m_menu->dismiss();
    m_menu = new ActionMenu(m_list);
    const qint64 id = index.data(CollectionListModel::IdRole).toLongLong();
    const QString name = index.data().toString();
    m_menu->addAction(QStringLiteral("修改名称"), [this, id, name] { Q_EMIT renameRequested(id, name); });
    m_menu->addAction(QStringLiteral("删除歌单"), [this, id] { Q_EMIT deleteRequested(id); });
    m_menu->popup(m_list->viewport()->mapToGlobal(at));
}
