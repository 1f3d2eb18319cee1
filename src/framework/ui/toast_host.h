#pragma once

#include "framework/ui/custom_toast_widget.h"
#include "utils/toast_util.h"

#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QWidget>

#include <functional>

class QTimer;

// Shows toasts at the top centre of a host widget, sliding in from the top edge. A toast that
// replaces drops the one showing; the others wait their turn.
class ToastHost : public QObject, public ToastPresenter
{
    Q_OBJECT
public:
    explicit ToastHost(QWidget *host);
    ~ToastHost() override;

    void showToast(const QString &text, ToastKind kind, std::chrono::milliseconds duration, bool replace,
                   bool tapOutsideCloses) override;
    void showAliYunDriveLoginNotice() override;
    // The drive-authorisation notice belongs to the sign-in pages; they hand in what opens it.
    // One notice at a time: asking again while it shows leaves it as it is.
    void setDriveLoginNotice(std::function<QWidget *()> open) { m_openDriveLoginNotice = std::move(open); }

    CustomToastWidget *current() const { return m_current; }
    int queued() const { return int(m_queue.size()); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Pending
    {
        QString text;
        ToastKind kind;
        std::chrono::milliseconds duration;
        bool tapOutsideCloses;
    };

    void present(const Pending &toast);
    void dismissCurrent();
    void showNext();

    QWidget *m_host;
    QPointer<CustomToastWidget> m_current;
    bool m_currentClosesOnTap = false;
    QQueue<Pending> m_queue;
    QTimer *m_timer;
    std::function<QWidget *()> m_openDriveLoginNotice;
    QPointer<QWidget> m_driveLoginNotice;
};
