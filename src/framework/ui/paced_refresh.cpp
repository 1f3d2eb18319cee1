#include "framework/ui/paced_refresh.h"

#include "framework/observable.h"

#include <QEvent>
#include <QWidget>

namespace framework {

PacedRefresh::PacedRefresh(QWidget *widget, std::function<void()> refresh, int intervalMs)
    : QObject(widget)
    , m_widget(widget)
    , m_refresh(std::move(refresh))
    , m_pace(this)
{
    m_pace.setSingleShot(true);
    m_pace.setInterval(intervalMs);
    connect(&m_pace, &QTimer::timeout, this, &PacedRefresh::applyPending);
    // Children are sent show events when their window shows or comes back from being minimised.
    widget->installEventFilter(this);
}

void PacedRefresh::setInterval(int ms)
{
    // Setting the interval of a running timer would start its wait again.
    if (m_pace.interval() != ms)
        m_pace.setInterval(ms);
}

void PacedRefresh::watch(const ObservableBase &value)
{
    connect(&value, &ObservableBase::changed, this, &PacedRefresh::request);
}

void PacedRefresh::request()
{
    m_pending = true;
    if (!m_pace.isActive())
        applyPending();
}

bool PacedRefresh::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_widget && event->type() == QEvent::Show) {
        applyPending();
    } else if (watched == m_widget && event->type() == QEvent::Hide && m_pace.isActive()) {
        // Nothing runs while hidden: what the running wait would have applied waits for the show.
        m_pace.stop();
        m_pending = true;
    }
    return QObject::eventFilter(watched, event);
}

bool PacedRefresh::canBeSeen() const
{
    return m_widget->isVisible() && !m_widget->window()->isMinimized();
}

void PacedRefresh::applyPending()
{
    if (!m_pending || !canBeSeen())
        return;
    m_pending = false;
    m_refresh();
    m_pace.start();
}

} // namespace framework
