/*
 * Borrows the xcb connection Qt itself owns, so callers must not disconnect it.
 */
#include "platform/x11_connection.h"

#include <QGuiApplication>

xcb_connection_t *x11Connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}
