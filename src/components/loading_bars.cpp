/*
 * Paints its bars from the base class's frame counter, whose 20 frames span exactly one sine
 * period, so the animation repeats without a jump.
 */
#include "components/loading_bars.h"

#include "framework/ui/theme_manager.h"

#include <QPainter>

#include <cmath>

namespace {
constexpr int Bars = 5;
constexpr int Steps = 20;
} // namespace

LoadingBars::LoadingBars(const QColor &color, int width, QWidget *parent)
    : FrameAnimatedWidget(60, Steps, parent)
    , m_color(color)
{
    setFixedSize(width, width);
}

void LoadingBars::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = m_color.isValid() ? m_color : ThemeManager::instance().primary();
    const qreal slot = qreal(width()) / Bars;
    for (int i = 0; i < Bars; ++i) {
        // Each bar's height follows a sine wave a little behind its left neighbour.
        const qreal wave = (std::sin((frame() - i * 2) * 2 * M_PI / Steps) + 1) / 2;
        // From 30 % to 100 % of the height: at 30 pixels, wave 0 gives 9 and wave 1 gives 30.
        const qreal h = height() * (0.3 + 0.7 * wave);
        // A 6 pixel slot holds a 3.6 pixel bar with 1.2 free on either side.
        painter.fillRect(QRectF(i * slot + slot * 0.2, (height() - h) / 2, slot * 0.6, h), color);
    }
}
