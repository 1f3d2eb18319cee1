#pragma once

#include <QStyledItemDelegate>

// Paints one playlist row: cover, position and name, readable size, upper-case extension, the
// day it was made, in the library's columns.
class SongListRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int RowHeight = 44;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
