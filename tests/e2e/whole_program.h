#pragma once

#include "app/app.h"
#include "app/main_window.h"
#include "framework/registry.h"
#include "service/play_service.h"

#include <QGuiApplication>
#include <QTest>

#include <clocale>

namespace lumora::test {

// The whole program in this process on the X display, as a user starts it: its player service
// (sound to nowhere) and its main window, shown. Null when not on an X display.
inline MainWindow *startWholeProgram()
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        return nullptr;
    qputenv("LUMORA_MPV_AO", "null");
    std::setlocale(LC_NUMERIC, "C");
    framework::registry().put(new PlayService, QString(), true)->init();
    MainWindow *window = createApp();
    window->showWhenReady();
    if (!QTest::qWaitFor([window] { return window->isVisible(); }, 30000) || !QTest::qWaitForWindowExposed(window))
        return nullptr;
    return window;
}

} // namespace lumora::test
