#include "pages/home/collection_row_delegate.h"

#include "framework/ui/icons.h"
#include "framework/ui/theme_manager.h"
#include "pages/home/collection_list_model.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>

namespace {
constexpr int Cover = 40;
constexpr int Margin = 15;

QPixmap coverPixmap(const QString &file)
{
    QPixmap pixmap;
    if (QPixmapCache::find(file, &pixmap))
        return pixmap;
    pixmap = QPixmap(file).scaled(Cover, Cover, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QPixmapCache::insert(file, pixmap);
    return pixmap;
}
} // namespace

QSize CollectionRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return QSize(option.rect.width(), RowHeight);
}

void CollectionRowDelegate::paintCover(QPainter *painter, const QRect &box, const QString &file) const
{
    QPainterPath rounded;
    rounded.addRoundedRect(box, 6, 6);
    painter->setClipPath(rounded);
    const QPixmap pixmap = file.isEmpty() ? QPixmap() : coverPixmap(file);
    if (!pixmap.isNull()) {
        painter->drawPixmap(box, pixmap);
    } else {
        QColor tint = ThemeManager::instance().primary();
        tint.setAlphaF(0.12);
        painter->fillRect(box, tint);
        painter->setPen(ThemeManager::instance().primary());
        painter->setFont(Icons::font(22));
        painter->drawText(box, Qt::AlignCenter, Icons::queueMusic);
    }
    painter->setClipping(false);
}

void CollectionRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setOpacity(m_opacity);
    // The open playlist in the theme's tint, like the open entry above it; a row under the mouse
    // in grey.
    if (option.state & QStyle::State_Selected)
        painter->fillRect(option.rect, ThemeManager::instance().theme().cardTint);
    else if (option.state & QStyle::State_MouseOver)
        painter->fillRect(option.rect, QColor(0xf3, 0xf3, 0xf3));
    const QRect row = option.rect;
    const QRect cover(row.left() + Margin, row.top() + (row.height() - Cover) / 2, Cover, Cover);
    paintCover(painter, cover, index.data(CollectionListModel::CoverRole).toString());

    const int textLeft = cover.right() + 12;
    const int textWidth = row.right() - Margin - textLeft;
    QFont nameFont = option.font;
    nameFont.setPixelSize(15);
    painter->setFont(nameFont);
    painter->setPen(QColor(0x33, 0x33, 0x33));
    const QString name = QFontMetrics(nameFont).elidedText(index.data().toString(), Qt::ElideRight, textWidth);
    painter->drawText(QRect(textLeft, cover.top() - 2, textWidth, 22), Qt::AlignLeft | Qt::AlignVCenter, name);
    QFont smallFont = option.font;
    smallFont.setPixelSize(12);
    painter->setFont(smallFont);
    painter->setPen(QColor(0x63, 0x63, 0x63));
    painter->drawText(QRect(textLeft, cover.top() + 22, textWidth, 18), Qt::AlignLeft | Qt::AlignVCenter,
                      index.data(CollectionListModel::SubtitleRole).toString());
    painter->restore();
}
