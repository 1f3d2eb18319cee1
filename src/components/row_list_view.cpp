#include "components/row_list_view.h"

#include "components/row_list_accessible.h"

#include <QAccessible>
#include <QKeyEvent>

RowListView::RowListView(QWidget *parent)
    : QListView(parent)
{
    static const bool factoryInstalled = (QAccessible::installFactory(RowListAccessible::factory), true);
    Q_UNUSED(factoryInstalled);
}

void RowListView::activateRow(int row)
{
    if (model() && row >= 0 && row < model()->rowCount(rootIndex()))
        Q_EMIT rowActivated(row);
}

void RowListView::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && currentIndex().isValid()) {
        activateRow(currentIndex().row());
        return;
    }
    QListView::keyPressEvent(event);
}
