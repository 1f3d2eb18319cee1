#include "app/main_window.h"

#include "app/window_operations.h"
#include "framework/navigation.h"
#include "framework/ui/navigator.h"
#include "framework/ui/toast_host.h"
#include "pages/auth/ali_login/ali_login_notice.h"
#include "routes/app_routes.h"

#include "platform/logger.h"

#include <QCloseEvent>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const Logger s_log("MainWindow");
}

MainWindow::MainWindow(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , m_navigator(new framework::Navigator(0, AppPages::pages(), this))
    , m_toastHost(new ToastHost(this))
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    // The pictures live in the UI library, a static one: their registration must be pulled in.
    Q_INIT_RESOURCE(assets);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_navigator);
    framework::Navigation::setBackend(m_navigator);
    m_toastHost->setDriveLoginNotice([this] { return AliLoginNotice::open(this); });
    WindowOperations::setMainWindow(this);
}

void MainWindow::showWhenReady()
{
    // The window is created hidden; once the event loop runs, the native window exists.
    QTimer::singleShot(0, this, [this] {
        // Where the screen leaves less room than the start size (a small screen, a large scale
        // factor), the window takes the room there is: it opens whole, centred in it.
        const QRect room = screen()->availableGeometry();
        setMinimumSize(MinimumSize.boundedTo(room.size()));
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, StartSize.boundedTo(room.size()), room));
        show();
        s_log.fine(QStringLiteral("主窗口已显示"));
    });
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (WindowOperations::closeIsIntercepted()) {
        event->ignore();
        WindowOperations::close();
        return;
    }
    // The program ends: the window closes as well, so a quit that first closes every window
    // goes through.
    event->accept();
    WindowOperations::quit();
}
