#pragma once

#include <QAccessibleWidget>
#include <QHash>

class RowListView;

// What a screen reader sees of a RowListView: a list whose children are its rows, one item each,
// with the actions RowListView describes. Row items are made when first asked for and kept until
// their row moves or goes.
class RowListAccessible : public QAccessibleWidget
{
public:
    explicit RowListAccessible(RowListView *view);
    ~RowListAccessible() override;

    // The factory RowListView installs with QAccessible::installFactory.
    static QAccessibleInterface *factory(const QString &className, QObject *object);

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *focusChild() const override;

private:
    RowListView *view() const;

    mutable QHash<int, QAccessible::Id> m_rows;
};
