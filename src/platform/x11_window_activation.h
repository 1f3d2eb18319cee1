#pragma once

class QWindow;

// Gives the keyboard focus to a shown top-level window when another start of the program asks
// for it. Qt's own activation carries the time of the last X event this process saw; after the
// user has worked in another window since, a window manager's focus-stealing prevention (or,
// with none, the X server) refuses it. This asks on the user's behalf instead: as a pager does
// when a window manager runs, with the focus itself at the current time when none does.
// Does nothing off X11 or for a window not yet on screen (Qt activates it when it is mapped).
void activateX11Window(QWindow *window);
