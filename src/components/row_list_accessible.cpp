#include "components/row_list_accessible.h"

#include "components/row_list_view.h"

#include <QItemSelectionModel>
#include <QPersistentModelIndex>
#include <QPointer>

namespace {
// One row of a RowListView. It follows its model index, so it stays right while rows above it
// come and go, and it is invalid once its row is gone.
class RowAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    RowAccessible(RowListView *view, const QModelIndex &index)
        : m_view(view)
        , m_index(index)
    {
    }

    int row() const { return m_index.row(); }
    const RowListView *view() const { return m_view; }

    bool isValid() const override { return m_view && m_index.isValid(); }
    QObject *object() const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_view.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    void setText(QAccessible::Text, const QString &) override { }
    QAccessible::Role role() const override { return QAccessible::ListItem; }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        if (t == QAccessible::Description)
            return m_index.data(Qt::AccessibleDescriptionRole).toString();
        if (t != QAccessible::Name)
            return {};
        const QVariant spoken = m_index.data(Qt::AccessibleTextRole);
        return spoken.isValid() ? spoken.toString() : m_index.data(Qt::DisplayRole).toString();
    }

    QRect rect() const override
    {
        if (!isValid() || !m_view->isVisible())
            return {};
        const QRect local = m_view->visualRect(m_index);
        return QRect(m_view->viewport()->mapToGlobal(local.topLeft()), local.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid())
            return state;
        const QRect shown(m_view->viewport()->mapToGlobal(QPoint(0, 0)), m_view->viewport()->size());
        state.invisible = !m_view->isVisible() || !shown.intersects(rect());
        state.offscreen = state.invisible;
        const Qt::ItemFlags flags = m_index.flags();
        state.disabled = !(flags & Qt::ItemIsEnabled);
        state.focusable = true;
        // As for Qt's own item views: the current row is the focused one, where the keys go.
        state.focused = m_view->currentIndex() == m_index;
        state.selectable = flags.testFlag(Qt::ItemIsSelectable);
        state.selected = m_view->selectionModel() && m_view->selectionModel()->isSelected(m_index);
        const QVariant check = m_index.data(Qt::CheckStateRole);
        if (check.isValid()) {
            state.checkable = true;
            state.checked = check.toInt() == Qt::Checked;
            state.checkStateMixed = check.toInt() == Qt::PartiallyChecked;
        }
        return state;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }

    QStringList actionNames() const override
    {
        QStringList names{pressAction()};
        if (isValid() && m_index.data(Qt::CheckStateRole).isValid())
            names << toggleAction();
        return names << setFocusAction();
    }

    void doAction(const QString &name) override
    {
        if (!isValid())
            return;
        if (name == pressAction() || name == toggleAction()) {
            m_view->activateRow(row());
        } else if (name == setFocusAction()) {
            m_view->setFocus(Qt::OtherFocusReason);
            m_view->setCurrentIndex(m_index);
            m_view->scrollTo(m_index);
        }
    }

    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<RowListView> m_view;
    QPersistentModelIndex m_index;
};
} // namespace

RowListAccessible::RowListAccessible(RowListView *view)
    : QAccessibleWidget(view, QAccessible::List)
{
}

RowListAccessible::~RowListAccessible()
{
    for (QAccessible::Id id : std::as_const(m_rows))
        QAccessible::deleteAccessibleInterface(id);
}

QAccessibleInterface *RowListAccessible::factory(const QString &className, QObject *object)
{
    auto *view = qobject_cast<RowListView *>(object);
    if (view && className == QLatin1String("RowListView"))
        return new RowListAccessible(view);
    return nullptr;
}

RowListView *RowListAccessible::view() const
{
    return static_cast<RowListView *>(widget());
}

int RowListAccessible::childCount() const
{
    const QAbstractItemModel *model = view()->model();
    return model ? model->rowCount(view()->rootIndex()) : 0;
}

QAccessibleInterface *RowListAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    const auto known = m_rows.constFind(index);
    if (known != m_rows.constEnd()) {
        auto *row = static_cast<RowAccessible *>(QAccessible::accessibleInterface(*known));
        if (row && row->isValid() && row->row() == index)
            return row;
        // The row moved or went: its item goes, a fresh one stands for what is there now.
        QAccessible::deleteAccessibleInterface(*known);
        m_rows.remove(index);
    }
    auto *row = new RowAccessible(view(), view()->model()->index(index, 0, view()->rootIndex()));
    m_rows.insert(index, QAccessible::registerAccessibleInterface(row));
    return row;
}

int RowListAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    const auto *row = dynamic_cast<const RowAccessible *>(child);
    return row && row->view() == view() && row->isValid() ? row->row() : -1;
}

QAccessibleInterface *RowListAccessible::childAt(int x, int y) const
{
    const QModelIndex index = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
    return index.isValid() ? child(index.row()) : nullptr;
}

QAccessibleInterface *RowListAccessible::focusChild() const
{
    const QModelIndex current = view()->currentIndex();
    return current.isValid() ? child(current.row()) : nullptr;
}
