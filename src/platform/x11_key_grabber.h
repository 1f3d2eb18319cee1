#pragma once

#include "platform/hot_key.h"

#include <QAbstractNativeEventFilter>
#include <QList>

#include <functional>
#include <optional>

struct xcb_connection_t;
typedef struct _XCBKeySymbols xcb_key_symbols_t;

// Global keys on X11: grabs a key with its modifiers on the root window (also with NumLock and
// CapsLock on, which would otherwise make the grab miss) and hands every grabbed key press to
// one handler. Exists only while the application runs on an X11 display.
class X11KeyGrabber : public QAbstractNativeEventFilter
{
public:
    // The grabber of the X11 display; nullptr without one.
    static X11KeyGrabber *instance();
    // Why global keys are unavailable here (no X11 display, a Wayland session).
    static QString unavailableReason();

    // The X modifier mask of modifier names; nothing when one has no X11 counterpart (fn).
    static std::optional<quint16> modifierMask(const QStringList &modifiers);
    static bool capsLockOn(quint32 nativeModifiers);
    // The key of the list a hardware key code produces, trying its unshifted symbol first.
    static std::optional<HotKeyKeys::Key> keyOfKeycode(quint32 keycode);

    struct Grab
    {
        quint8 keycode;
        quint16 modifiers;
    };
    // Grabs every key code of the symbol; on failure nothing stays grabbed and the text says why.
    QString grab(quint32 keysym, quint16 modifiers, QList<Grab> *grabs);
    void ungrab(const QList<Grab> &grabs);
    // Whether a pressed key with the X state matches a grab.
    static bool matches(const Grab &grab, quint8 keycode, quint16 state);

    // Called with the key code and X state of each grabbed key press; returns whether it was ours.
    void setKeyHandler(std::function<bool(quint8 keycode, quint16 state)> handler);

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    explicit X11KeyGrabber(xcb_connection_t *connection);
    ~X11KeyGrabber() override;
    QList<quint16> variants(quint16 modifiers) const;

    xcb_connection_t *m_connection;
    quint32 m_root = 0;
    xcb_key_symbols_t *m_symbols;
    std::function<bool(quint8, quint16)> m_handler;
};
