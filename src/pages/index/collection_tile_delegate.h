#pragma once

#include <QHash>
#include <QPixmap>
#include <QStyledItemDelegate>

// Paints a playlist tile of the grid: a 135×135 rounded cover (the cached picture, else a
// music-queue icon on a light tint of the primary colour) with a play button on hover, the name
// on one line and "N首 · yyyy-MM-dd". Pictures are decoded off the UI thread once.
class CollectionTileDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int CoverSide = 135;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Where the play button of the tile at `tile` sits.
    static QRect playButton(const QRect &tile);
    static QRect cover(const QRect &tile);

Q_SIGNALS:
    void pictureReady();

private:
    QPixmap picture(const QString &file) const;

    mutable QHash<QString, QPixmap> m_pictures; // a null pixmap: being decoded or unreadable
};
