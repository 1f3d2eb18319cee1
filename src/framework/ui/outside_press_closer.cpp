#include "framework/ui/outside_press_closer.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace {
bool covers(const QWidget *widget, const QPoint &globalPos)
{
    return widget->isVisible() && widget->rect().contains(widget->mapFromGlobal(globalPos));
}
} // namespace

OutsidePressCloser::OutsidePressCloser(QWidget *target)
    : QObject(target)
    , m_target(target)
{
    qApp->installEventFilter(this);
}

bool OutsidePressCloser::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::MouseButtonPress || !watched->isWidgetType() || !m_target->isVisible())
        return false;
    const QPoint at = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
    if (covers(m_target, at))
        return false;
    m_target->close();
    return m_anchor && covers(m_anchor, at);
}
