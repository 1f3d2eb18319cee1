#include "components/busy_indicator.h"

#include "framework/ui/theme_manager.h"

#include <QPainter>

namespace {
constexpr int DegreesPerFrame = 30;
} // namespace

BusyIndicator::BusyIndicator(int size, QColor color, QWidget *parent)
    : FrameAnimatedWidget(40, 360 / DegreesPerFrame, parent)
    , m_color(color)
{
    setFixedSize(size, size);
}

void BusyIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = m_color.isValid() ? m_color : ThemeManager::instance().primary();
    const int pen = std::max(2, width() / 10);
    painter.setPen(QPen(color, pen, Qt::SolidLine, Qt::RoundCap));
    const QRectF arc = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    painter.drawArc(arc, -frame() * DegreesPerFrame * 16, 270 * 16);
}
