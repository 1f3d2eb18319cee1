#include "pages/index/collection_tile_delegate.h"

#include "framework/ui/icons.h"
#include "framework/ui/theme_manager.h"
#include "pages/home/collection_list_model.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtConcurrent>

namespace {
constexpr int Padding = 10;
constexpr int PlaySide = 36;
} // namespace

QSize CollectionTileDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return {CoverSide + 2 * Padding, CoverSide + 2 * Padding + 44};
}

QRect CollectionTileDelegate::cover(const QRect &tile)
{
    return {tile.left() + Padding, tile.top() + Padding, CoverSide, CoverSide};
}

QRect CollectionTileDelegate::playButton(const QRect &tile)
{
    const QRect box = cover(tile);
    return {box.right() - PlaySide - 6, box.bottom() - PlaySide - 6, PlaySide, PlaySide};
}

QPixmap CollectionTileDelegate::picture(const QString &file) const
{
    if (m_pictures.contains(file))
        return m_pictures.value(file);
    m_pictures.insert(file, QPixmap());
    // Painting is const; the decoded picture still lands in this delegate's cache.
    auto *self = const_cast<CollectionTileDelegate *>(this);
    QtConcurrent::run([file] {
        return QImage(file).scaled(CoverSide, CoverSide, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    }).then(self, [self, file](const QImage &image) {
        if (image.isNull())
            return;
        self->m_pictures.insert(file, QPixmap::fromImage(image));
        Q_EMIT self->pictureReady();
    });
    return {};
}

void CollectionTileDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const bool hovered = option.state & (QStyle::State_MouseOver | QStyle::State_HasFocus);
    if (hovered)
        painter->fillRect(option.rect, QColor(0, 0, 0, 10));
    const QColor primary = ThemeManager::instance().primary();
    const QRect box = cover(option.rect);
    QPainterPath rounded;
    rounded.addRoundedRect(box, 10, 10);
    painter->setClipPath(rounded);
    const QString file = index.data(CollectionListModel::CoverRole).toString();
    const QPixmap pixmap = file.isEmpty() ? QPixmap() : picture(file);
    if (!pixmap.isNull()) {
        painter->drawPixmap(box, pixmap);
    } else {
        QColor tint = primary;
        tint.setAlphaF(0.12);
        painter->fillRect(box, tint);
        painter->setPen(primary);
        painter->setFont(Icons::font(60));
        painter->drawText(box, Qt::AlignCenter, Icons::queueMusic);
    }
    painter->setClipping(false);
    if (hovered) {
        const QRect play = playButton(option.rect);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(255, 255, 255, 230));
        painter->drawEllipse(play);
        painter->setPen(primary);
        painter->setFont(Icons::font(26));
        painter->drawText(play, Qt::AlignCenter, Icons::playArrow);
    }

    QFont nameFont = option.font;
    nameFont.setPixelSize(15);
    painter->setFont(nameFont);
    painter->setPen(QColor(0x33, 0x33, 0x33));
    const QRect nameRect(box.left(), box.bottom() + 6, CoverSide, 20);
    painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(nameFont).elidedText(index.data().toString(), Qt::ElideRight, CoverSide));
    QFont smallFont = option.font;
    smallFont.setPixelSize(12);
    painter->setFont(smallFont);
    painter->setPen(QColor(0x63, 0x63, 0x63));
    painter->drawText(QRect(box.left(), nameRect.bottom() + 2, CoverSide, 18), Qt::AlignLeft | Qt::AlignVCenter,
                      index.data(CollectionListModel::TileSubtitleRole).toString());
    painter->restore();
}
