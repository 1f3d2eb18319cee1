#pragma once

#include <QRegion>
#include <QString>

class QWindow;

// What a window floating over other programs needs from X11 beyond Qt: staying out of the task
// bar and pager, and taking pointer input in part of itself only.
namespace X11DesktopWindow {

// Why such a window cannot be shown here (a Wayland session, no display); empty on X11.
QString unavailableReason();
// Asks the window manager to leave the window out of the task bar and the pager. Call it each
// time before the window is shown.
void keepOffTaskbar(QWindow *window);
// Pointer input reaches the window only inside `region` (window coordinates); everywhere else it
// goes to what lies beneath. An empty region lets all of it through.
void setInputRegion(QWindow *window, const QRegion &region);
// The window takes pointer input everywhere again.
void clearInputRegion(QWindow *window);

} // namespace X11DesktopWindow
