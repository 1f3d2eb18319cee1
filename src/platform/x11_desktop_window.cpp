/*
 * Changes the taskbar state and input shape of a Qt window with raw xcb requests over Qt's own
 * connection. Each window operation looks up that connection and the native id first, and does
 * nothing when either is missing. Nothing is kept between calls, and each change ends in a flush,
 * so it doesn't linger in the client's buffer.
 */
#include "platform/x11_desktop_window.h"

#include "platform/x11_connection.h"

#include <QGuiApplication>
#include <QList>
#include <QWindow>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

// Waits for a server round trip on each call; the 0 lets the server create a name it doesn't know
// yet.
xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply
        = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : XCB_ATOM_NONE;
    std::free(reply);
    return value;
}

// winId() creates the native window when the QWindow has none yet.
xcb_window_t nativeOf(QWindow *window)
{
    return window ? xcb_window_t(window->winId()) : XCB_WINDOW_NONE;
}

} // namespace

QString X11DesktopWindow::unavailableReason()
{
    if (x11Connection())
        return {};
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return QStringLiteral("Wayland会话不支持桌面歌词，请在X11会话中使用");
    return QStringLiteral("没有X11显示，桌面歌词不可用");
}

void X11DesktopWindow::keepOffTaskbar(QWindow *window)
{
    xcb_connection_t *connection = x11Connection();
    const xcb_window_t native = nativeOf(window);
    if (!connection || native == XCB_WINDOW_NONE)
        return;
    // On an unmapped window the state is a property the window manager reads when it maps it
    // (and may drop when it is withdrawn, so each showing asks again); Qt adds its own states
    // (above) to what it finds there.
    const xcb_atom_t property = atom(connection, "_NET_WM_STATE");
    // The limit of 1024 counts 32-bit units, so at most 1024 states are read.
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, native, property, XCB_ATOM_ATOM, 0, 1024), nullptr);
    QList<xcb_atom_t> states;
    if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
        const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
        // The value length is in bytes: 8 bytes hold two atoms.
        states = QList<xcb_atom_t>(atoms, atoms + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    for (const char *name : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
        // Repeated calls find their own states here and must not add them twice.
        if (const xcb_atom_t state = atom(connection, name); !states.contains(state))
            states.append(state);
    }
    // Replacing writes the whole list, so the states read above have to be in it to survive.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, native, property, XCB_ATOM_ATOM, 32,
                        uint32_t(states.size()), states.constData());
    xcb_flush(connection);
}

void X11DesktopWindow::setInputRegion(QWindow *window, const QRegion &region)
{
    xcb_connection_t *connection = x11Connection();
    const xcb_window_t native = nativeOf(window);
    if (!connection || native == XCB_WINDOW_NONE)
        return;
    // Qt measures in device-independent pixels, X11 in physical ones: at ratio 1.5, x 10 and width
    // 100 become 15 and 150.
    const qreal ratio = window->devicePixelRatio();
    QList<xcb_rectangle_t> rectangles;
    for (const QRect &rect : region) {
        rectangles.append({ int16_t(rect.x() * ratio), int16_t(rect.y() * ratio), uint16_t(rect.width() * ratio),
            uint16_t(rect.height() * ratio) });
    }
    // An empty region sends zero rectangles, leaving no input area, so clicks pass through the
    // window.
    xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, native, 0, 0,
        uint32_t(rectangles.size()), rectangles.constData());
    xcb_flush(connection);
}

void X11DesktopWindow::clearInputRegion(QWindow *window)
{
    xcb_connection_t *connection = x11Connection();
    const xcb_window_t native = nativeOf(window);
    if (!connection || native == XCB_WINDOW_NONE)
        return;
    // A mask of XCB_NONE drops the input shape, so the whole window takes input again.
    xcb_shape_mask(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, native, 0, 0, XCB_NONE);
    xcb_flush(connection);
}
