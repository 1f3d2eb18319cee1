#pragma once

#include <QString>

#include <xcb/xcb.h>

// What a desktop gives the program under a bare X server, for the lean bench: a system tray
// (this process owns the tray selection, so the program's close button hides it to the tray)
// and the window manager's close request.
class DesktopStandIn
{
public:
    DesktopStandIn();
    ~DesktopStandIn();

    // Owns the tray selection of the default screen; false when another client already does.
    bool hostTray();
    // Sends WM_DELETE_WINDOW to the shown, named top-level window of process `pid`; false when
    // it has none.
    bool requestClose(qint64 pid);
    // Whether process `pid` shows a window.
    bool showsWindow(qint64 pid);

private:
    xcb_atom_t atom(const char *name);
    xcb_window_t shownWindowOf(qint64 pid);

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_window_t m_trayOwner = 0;
};
