#include "pages/playDetail/detail_cover.h"

#include "framework/ui/fade_in.h"
#include "framework/ui/icons.h"
#include "framework/ui/theme_manager.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {
constexpr int Shadow = 12; // room kept around the cover for its shadow
constexpr qreal Radius = 10;
} // namespace

DetailCover::DetailCover(QWidget *parent)
    : QWidget(parent)
    , m_fade(framework::fadeIn(this, [this](qreal opacity) {
        m_opacity = opacity;
        update();
    }))
{
    setAccessibleName(QStringLiteral("歌曲封面"));
}

void DetailCover::setImage(const QImage &image)
{
    m_image = image;
    m_scaled = QPixmap();
    resizeEvent(nullptr);
    m_fade->start();
}

void DetailCover::resizeEvent(QResizeEvent *)
{
    const int side = std::max(1, std::min(width(), height()) - 2 * Shadow);
    if (!m_image.isNull())
        m_scaled = QPixmap::fromImage(m_image.scaled(QSize(side, side) * devicePixelRatioF(),
                                                     Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
    update();
}

void DetailCover::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int side = std::max(1, std::min(width(), height()) - 2 * Shadow);
    const QRectF box((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    painter.setPen(Qt::NoPen);
    for (int i = Shadow; i > 0; i -= 3) { // a soft dark shadow, a little lower than the cover
        painter.setBrush(QColor(0, 0, 0, 14));
        painter.drawRoundedRect(box.adjusted(-i, -i + 4, i, i + 4), Radius + i, Radius + i);
    }
    QPainterPath clip;
    clip.addRoundedRect(box, Radius, Radius);
    painter.setClipPath(clip);
    painter.fillRect(box, ThemeManager::instance().primary());
    if (m_scaled.isNull()) {
        painter.setFont(Icons::font(side / 3));
        painter.setPen(Qt::white);
        painter.drawText(box, Qt::AlignCenter, Icons::musicNote);
        return;
    }
    painter.setOpacity(m_opacity);
    const QSizeF shown = m_scaled.deviceIndependentSize();
    painter.drawPixmap(QPointF(box.center().x() - shown.width() / 2, box.center().y() - shown.height() / 2), m_scaled);
}
