#include "framework/ui/toast_host.h"

#include "framework/ui/custom_toast_widget.h"
#include "framework/ui/elevation.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QTimer>
#include <QWidget>

namespace {
constexpr int TopMargin = 40;
}

ToastHost::ToastHost(QWidget *host)
    : QObject(host)
    , m_host(host)
    , m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] {
        dismissCurrent();
        showNext();
    });
    ToastUtil::setPresenter(this);
}

ToastHost::~ToastHost()
{
    if (ToastUtil::presenter() == this)
        ToastUtil::setPresenter(nullptr);
}

void ToastHost::showToast(const QString &text, ToastKind kind, std::chrono::milliseconds duration, bool replace,
                          bool tapOutsideCloses)
{
    const Pending toast{text, kind, duration, tapOutsideCloses};
    if (replace || !m_current) {
        dismissCurrent();
        present(toast);
    } else {
        m_queue.enqueue(toast);
    }
}

void ToastHost::showAliYunDriveLoginNotice()
{
    if (m_driveLoginNotice && m_driveLoginNotice->isVisible())
        return;
    if (m_openDriveLoginNotice)
        m_driveLoginNotice = m_openDriveLoginNotice();
}

void ToastHost::present(const Pending &toast)
{
    auto *widget = new CustomToastWidget(toast.text, toast.kind, m_host);
    Elevation::lift(widget);
    widget->adjustSize();
    const int x = (m_host->width() - widget->width()) / 2;
    widget->move(x, -widget->height());
    widget->show();
    widget->raise();
    auto *slide = new QPropertyAnimation(widget, "pos", widget);
    slide->setDuration(200);
    slide->setEndValue(QPoint(x, TopMargin));
    slide->start(QAbstractAnimation::DeleteWhenStopped);
    m_current = widget;
    m_currentClosesOnTap = toast.tapOutsideCloses;
    if (m_currentClosesOnTap)
        qApp->installEventFilter(this); // a tap anywhere outside the toast closes it
    m_timer->start(toast.duration);
}

void ToastHost::dismissCurrent()
{
    m_timer->stop();
    qApp->removeEventFilter(this);
    if (m_current)
        m_current->deleteLater();
    m_current = nullptr;
}

void ToastHost::showNext()
{
    if (!m_queue.isEmpty())
        present(m_queue.dequeue());
}

bool ToastHost::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType() && m_current && m_currentClosesOnTap) {
        const QPoint at = m_current->mapFromGlobal(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
        if (!m_current->rect().contains(at)) {
            dismissCurrent();
            showNext();
        }
    }
    return QObject::eventFilter(watched, event);
}
