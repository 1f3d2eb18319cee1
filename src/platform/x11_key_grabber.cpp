#include "platform/x11_key_grabber.h"

#include "platform/x11_connection.h"

#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>

namespace {
constexpr quint16 NumLockMask = XCB_MOD_MASK_2;
constexpr quint16 RelevantMask =
    XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_LOCK | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
constexpr int BadAccess = 10;
} // namespace

X11KeyGrabber *X11KeyGrabber::instance()
{
    static X11KeyGrabber *grabber = [] {
        xcb_connection_t *connection = x11Connection();
        return connection ? new X11KeyGrabber(connection) : nullptr;
    }();
    return grabber;
}

QString X11KeyGrabber::unavailableReason()
{
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return QStringLiteral("Wayland会话不提供全局快捷键，请在X11会话中使用");
    return QStringLiteral("没有X11显示，全局快捷键不可用");
}

X11KeyGrabber::X11KeyGrabber(xcb_connection_t *connection)
    : m_connection(connection)
    , m_symbols(xcb_key_symbols_alloc(connection))
{
    m_root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    qGuiApp->installNativeEventFilter(this);
}

X11KeyGrabber::~X11KeyGrabber()
{
    xcb_key_symbols_free(m_symbols);
}

std::optional<quint16> X11KeyGrabber::modifierMask(const QStringList &modifiers)
{
    quint16 mask = 0;
    for (const QString &modifier : modifiers) {
        if (modifier == QLatin1String("shift"))
            mask |= XCB_MOD_MASK_SHIFT;
        else if (modifier == QLatin1String("capsLock"))
            mask |= XCB_MOD_MASK_LOCK;
        else if (modifier == QLatin1String("control"))
            mask |= XCB_MOD_MASK_CONTROL;
        else if (modifier == QLatin1String("alt"))
            mask |= XCB_MOD_MASK_1;
        else if (modifier == QLatin1String("meta"))
            mask |= XCB_MOD_MASK_4;
        else
            return std::nullopt;
    }
    return mask;
}

bool X11KeyGrabber::capsLockOn(quint32 nativeModifiers)
{
    return QGuiApplication::platformName() == QLatin1String("xcb") && (nativeModifiers & XCB_MOD_MASK_LOCK);
}

std::optional<HotKeyKeys::Key> X11KeyGrabber::keyOfKeycode(quint32 keycode)
{
    X11KeyGrabber *grabber = instance();
    if (!grabber || keycode > 255)
        return std::nullopt;
    // Column 0 is the plain symbol; keypad digits sit in column 1 (NumLock on).
    for (int column = 0; column < 4; ++column) {
        const xcb_keysym_t symbol = xcb_key_symbols_get_keysym(grabber->m_symbols, xcb_keycode_t(keycode), column);
        if (symbol == XCB_NO_SYMBOL)
            continue;
        if (auto key = HotKeyKeys::byKeysym(symbol))
            return key;
    }
    return std::nullopt;
}

QList<quint16> X11KeyGrabber::variants(quint16 modifiers) const
{
    QList<quint16> masks{modifiers, quint16(modifiers | NumLockMask)};
    if (!(modifiers & XCB_MOD_MASK_LOCK))
        masks << quint16(modifiers | XCB_MOD_MASK_LOCK) << quint16(modifiers | XCB_MOD_MASK_LOCK | NumLockMask);
    return masks;
}

QString X11KeyGrabber::grab(quint32 keysym, quint16 modifiers, QList<Grab> *grabs)
{
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(m_symbols, keysym);
    if (!codes || codes[0] == XCB_NO_SYMBOL) {
        std::free(codes);
        return QStringLiteral("键盘上没有这个按键");
    }
    QList<Grab> made;
    QString problem;
    for (xcb_keycode_t *code = codes; *code != XCB_NO_SYMBOL && problem.isEmpty(); ++code) {
        for (quint16 mask : variants(modifiers)) {
            const xcb_void_cookie_t cookie = xcb_grab_key_checked(m_connection, 0, m_root, mask, *code,
                                                                  XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
            if (xcb_generic_error_t *error = xcb_request_check(m_connection, cookie)) {
                problem = error->error_code == BadAccess ? QStringLiteral("已被其他程序占用")
                                                         : QStringLiteral("X11拒绝了注册（错误%1）").arg(error->error_code);
                std::free(error);
                break;
            }
            made.append(Grab{*code, mask});
        }
    }
    std::free(codes);
    if (!problem.isEmpty()) {
        ungrab(made);
        return problem;
    }
    grabs->append(made);
    return {};
}

void X11KeyGrabber::ungrab(const QList<Grab> &grabs)
{
    for (const Grab &grab : grabs)
        xcb_ungrab_key(m_connection, grab.keycode, m_root, grab.modifiers);
    xcb_flush(m_connection);
}

bool X11KeyGrabber::matches(const Grab &grab, quint8 keycode, quint16 state)
{
    return grab.keycode == keycode && (grab.modifiers & RelevantMask) == (state & RelevantMask);
}

void X11KeyGrabber::setKeyHandler(std::function<bool(quint8, quint16)> handler)
{
    m_handler = std::move(handler);
}

bool X11KeyGrabber::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t" || !m_handler)
        return false;
    auto *event = static_cast<xcb_generic_event_t *>(message);
    if ((event->response_type & ~0x80) != XCB_KEY_PRESS)
        return false;
    auto *press = static_cast<xcb_key_press_event_t *>(message);
    return m_handler(press->detail, press->state);
}
