/*
 * Steps a wrapping frame counter with a repeating timer and repaints after each step; shown again,
 * the animation goes on from the frame it stopped at.
 */
#include "components/frame_animated_widget.h"

#include <QTimer>

FrameAnimatedWidget::FrameAnimatedWidget(int frameIntervalMs, int frameCount, QWidget *parent)
    : QWidget(parent)
    , m_timer(new QTimer(this))
    , m_frameCount(frameCount)
{
    setAccessibleName(QStringLiteral("加载中"));
    m_timer->setInterval(frameIntervalMs);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // The count is the divisor and must be above zero; with 20 frames, 19 wraps to 0.
        m_frame = (m_frame + 1) % m_frameCount;
        update();
    });
}

void FrameAnimatedWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_timer->start();
}

void FrameAnimatedWidget::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_timer->stop();
}
