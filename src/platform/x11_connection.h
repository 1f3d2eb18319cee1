#pragma once

struct xcb_connection_t;

// The X11 connection of the application, or null when it does not run on X11.
xcb_connection_t *x11Connection();
