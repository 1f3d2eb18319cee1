#include "desktop_stand_in.h"

#include <QProcess>

#include <cstring>

DesktopStandIn::DesktopStandIn()
{
    int screen = 0;
    m_connection = xcb_connect(nullptr, &screen);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    for (int i = 0; i < screen; ++i)
        xcb_screen_next(&it);
    m_root = it.data->root;
}

DesktopStandIn::~DesktopStandIn()
{
    xcb_disconnect(m_connection);
}

xcb_atom_t DesktopStandIn::atom(const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_ATOM_NONE;
    free(reply);
    return atom;
}

bool DesktopStandIn::hostTray()
{
    const xcb_atom_t selection = atom("_NET_SYSTEM_TRAY_S0");
    m_trayOwner = xcb_generate_id(m_connection);
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_trayOwner, m_root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_set_selection_owner(m_connection, m_trayOwner, selection, XCB_CURRENT_TIME);
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, selection), nullptr);
    const bool owned = owner && owner->owner == m_trayOwner;
    free(owner);
    xcb_flush(m_connection);
    return owned;
}

xcb_window_t DesktopStandIn::shownWindowOf(qint64 pid)
{
    QProcess search;
    search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                                              QStringLiteral("--pid"), QString::number(pid), QStringLiteral("--name"),
                                              QStringLiteral(".")});
    search.waitForFinished(10000);
    const QList<QByteArray> ids = search.readAllStandardOutput().split('\n');
    return ids.first().toUInt();
}

bool DesktopStandIn::showsWindow(qint64 pid)
{
    return shownWindowOf(pid) != 0;
}

bool DesktopStandIn::requestClose(qint64 pid)
{
    const xcb_window_t window = shownWindowOf(pid);
    if (!window)
        return false;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
    xcb_flush(m_connection);
    return true;
}
