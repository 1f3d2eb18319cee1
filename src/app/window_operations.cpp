#include "app/window_operations.h"

#include "platform/memory_trim.h"
#include "platform/x11_window_activation.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace {
QPointer<QWidget> s_window;
std::function<void()> s_closeInterceptor;
} // namespace

void WindowOperations::setMainWindow(QWidget *window) { s_window = window; }
QWidget *WindowOperations::mainWindow() { return s_window; }

void WindowOperations::minimize()
{
    if (!s_window)
        return;
    s_window->showMinimized();
    // Out of sight the program may stay for hours: what the shown pages freed goes back.
    MemoryTrim::trimSoon();
}

void WindowOperations::maximizeOrRestore()
{
    if (!s_window)
        return;
    if (s_window->isMaximized())
        s_window->showNormal();
    else
        s_window->showMaximized();
}

void WindowOperations::close()
{
    if (s_closeInterceptor)
        s_closeInterceptor();
    else
        quit();
}

void WindowOperations::hide()
{
    if (!s_window)
        return;
    s_window->hide();
    MemoryTrim::trimSoon();
}

void WindowOperations::bringToFront()
{
    if (!s_window)
        return;
    // Only the minimised flag goes: a window maximised before it was minimised or hidden to the
    // tray comes back maximised.
    s_window->setWindowState(s_window->windowState() & ~Qt::WindowMinimized);
    s_window->show();
    s_window->raise();
    s_window->activateWindow();
    activateX11Window(s_window->windowHandle());
}

void WindowOperations::quit()
{
    s_closeInterceptor = nullptr;
    QApplication::quit();
}

void WindowOperations::setCloseInterceptor(std::function<void()> interceptor)
{
    s_closeInterceptor = std::move(interceptor);
}

bool WindowOperations::closeIsIntercepted()
{
    return bool(s_closeInterceptor);
}

#include "framework/ui/drag_area.h"

DragArea *WindowOperations::makeDragArea(QWidget *parent)
{
    auto *area = new DragArea(parent);
    QObject::connect(area, &DragArea::doubleClicked, area, &WindowOperations::maximizeOrRestore);
    return area;
}
