#pragma once

#include "platform/hot_key.h"
#include "platform/x11_key_grabber.h"

#include <QHash>
#include <QObject>

#include <functional>

// The global hot-key service: registers keys with a key-down handler, by their identifier.
// System keys act everywhere through the X11 grabber; in-app keys only while one of the
// program's windows has the keyboard. A key that cannot be registered is reported by text and a
// WARNING line, never silently dropped.
class HotKeyManager : public QObject
{
    Q_OBJECT
public:
    static HotKeyManager &instance();

    using Handler = std::function<void(const HotKey &)>;
    // Registers (or replaces) the key of this identifier. Returns why it cannot act, or nothing.
    QString registerHotKey(const HotKey &key, Handler keyDown);
    void unregister(const HotKey &key);
    void unregisterAll();
    bool isRegistered(const HotKey &key) const { return m_registrations.contains(key.identifier); }
    // Why the last registration of this key failed; empty when it acts.
    QString problemOf(const HotKey &key) const { return m_problems.value(key.identifier); }

    // While one lives, no key acts and the system keys are released to the X server, so a
    // combination pressed while a key is being recorded reaches the recording field. The keys
    // registered when the last one goes are grabbed again.
    class Suspension
    {
    public:
        Suspension();
        ~Suspension();
        Suspension(const Suspension &) = delete;
        Suspension &operator=(const Suspension &) = delete;
    };

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    HotKeyManager();
    QString grab(const HotKey &key, QList<X11KeyGrabber::Grab> *grabs);
    bool onSystemKeyPress(quint8 keycode, quint16 state);
    void dispatch(const QString &identifier);
    void suspend();
    void resume();

    struct Registration
    {
        HotKey key;
        Handler handler;
        QList<X11KeyGrabber::Grab> grabs;
    };
    QHash<QString, Registration> m_registrations;
    QHash<QString, QString> m_problems;
    int m_suspensions = 0;
};
