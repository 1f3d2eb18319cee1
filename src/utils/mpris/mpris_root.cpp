/*
 * Answers the desktop's questions about the application's identity and passes its raise and quit
 * requests to the callbacks given at construction, doing nothing where a callback is empty.
 */
#include "utils/mpris/mpris_root.h"

#include <QGuiApplication>

MprisRoot::MprisRoot(QObject *service, std::function<void()> raise, std::function<void()> quit)
    : QDBusAbstractAdaptor(service)
    , m_raise(std::move(raise))
    , m_quit(std::move(quit))
{
}

QString MprisRoot::identity() const
{
    return QGuiApplication::applicationDisplayName();
}

QString MprisRoot::desktopEntry() const
{
    return QStringLiteral("org.lumora.Lumora");
}

void MprisRoot::Raise()
{
    if (m_raise)
        m_raise();
}

void MprisRoot::Quit()
{
    if (m_quit)
        m_quit();
}
