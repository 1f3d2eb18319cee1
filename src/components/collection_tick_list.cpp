/*
 * Shows the playlists as rows with check boxes, without owning the ticks: the Rules callbacks say
 * which ids are ticked, carry out a toggle and report loading or failure. A click, a row
 * activation or the space key goes through toggleRow to the toggle rule, and the boxes change once
 * refresh is called for the new ticks. Refresh rebuilds all rows from the owner's collection list,
 * also when that list's own signals arrive.
 */
#include "components/collection_tick_list.h"

#include "components/collection_operate_components.h"
#include "components/row_list_view.h"

#include <QLabel>
#include <QKeyEvent>
#include <QListView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace {
constexpr int IdRole = Qt::UserRole + 1;
}

CollectionTickList::CollectionTickList(CollectionOperateComponents *collections, Rules rules, bool dark,
                                       QWidget *parent)
    : QWidget(parent)
    , m_collections(collections)
    , m_rules(std::move(rules))
    , m_model(new QStandardItemModel(this))
    , m_list(new RowListView(this))
    , m_empty(new QLabel(this))
    , m_retry(new QPushButton(QStringLiteral("重试"), this))
{
    const QString text = dark ? QStringLiteral("white") : QStringLiteral("#333");
    m_list->setModel(m_model);
    m_list->setAccessibleName(QStringLiteral("歌单"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; color: %1; font-size: 14px; }"
                                         "QListView::item { height: 40px; }")
                              .arg(text));
    m_empty->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_empty->setContentsMargins(0, 12, 0, 0);
    m_empty->setWordWrap(true);
    m_retry->setCursor(Qt::PointingHandCursor);
    connect(m_retry, &QPushButton::clicked, this, [this] { m_rules.retry(); });
    m_empty->setStyleSheet(QStringLiteral("color: %1;").arg(dark ? QStringLiteral("#ddd") : QStringLiteral("#636363")));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_list, 1);
    column->addWidget(m_empty);
    column->addWidget(m_retry, 0, Qt::AlignHCenter);
    column->addStretch();

    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) { toggleRow(index.row()); });
    connect(m_list, &RowListView::rowActivated, this, &CollectionTickList::toggleRow);
    // Filtering the view's events lets eventFilter take the space key before the view handles it.
    m_list->installEventFilter(this);
    connect(collections, &CollectionOperateComponents::collectionListChanged, this, &CollectionTickList::refresh);
    connect(collections, &CollectionOperateComponents::collectionDetailsChanged, this, &CollectionTickList::refresh);
    // Fills the rows from the list as it is now; the signals above only report later changes.
    refresh();
}

void CollectionTickList::refresh()
{
    // clear() invalidates the current index, so its row number is kept and set again at the end.
    // If row 3 was current and only 3 rows are left, none is made current, as rows count from 0.
    const int current = m_list->currentIndex().row();
    m_model->clear();
    const bool loading = m_rules.isLoading();
    const QString error = loading ? QString() : m_rules.loadError();
    const QList<Collection> &collections = m_collections->collectionList();
    // With no playlist (or no ticks to show) the message stands right under what comes before the
    // list, not at the bottom of an empty list.
    const bool empty = !loading && error.isEmpty() && collections.isEmpty();
    // While loading, the view stays visible without rows, and both message and button are hidden.
    // An error shows message and button in place of the view; an empty collection list shows the
    // message alone.
    m_empty->setText(error.isEmpty() ? QStringLiteral("暂无歌单，快去创建吧") : QStringLiteral("歌单读取失败：") + error);
    m_empty->setVisible(!error.isEmpty() || empty);
    m_retry->setVisible(!error.isEmpty());
    m_list->setVisible(!empty && error.isEmpty());
    if (loading || !error.isEmpty())
        return;
    for (const Collection &collection : collections) {
        const qint64 id = collection.id.value_or(0);
        auto *item = new QStandardItem(collection.collectionName);
        item->setData(id, IdRole);
        // The row toggles as a whole; the box only shows the state.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setData(m_rules.isTicked(id) ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
        m_model->appendRow(item);
    }
    if (current >= 0 && current < m_model->rowCount())
        m_list->setCurrentIndex(m_model->index(current, 0));
}

void CollectionTickList::toggleRow(int row)
{
    // The row is -1 when space is pressed with no current row.
    if (row < 0 || row >= m_model->rowCount())
        return;
    m_rules.toggle(m_model->item(row)->data(IdRole).toLongLong());
}

bool CollectionTickList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space) {
            toggleRow(m_list->currentIndex().row());
            // True keeps the key from the view, which has its own handling of space, even if no
            // row was toggled.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
