#pragma once

#include "framework/ui/navigator.h"
#include "pages/allSong/all_song_binding.h"
#include "pages/allSong/all_song_page.h"

#include <QTest>

namespace lumora::test {

// A navigator of its own with the library's route, shown, and the library root pushed on it the
// way the home window opens it; nullptr when its window never showed.
inline framework::Navigator *openLibraryNavigator()
{
    framework::RouteEntry route{QStringLiteral("/allSong"),
                                [](const QVariantMap &arguments) { return new AllSongPage(arguments); },
                                &allSongBinding, framework::Transition::Default, true};
    auto *navigator = new framework::Navigator(1, {route});
    navigator->resize(900, 600);
    navigator->show();
    if (!QTest::qWaitForWindowExposed(navigator)) {
        delete navigator;
        return nullptr;
    }
    navigator->push(QStringLiteral("/allSong"));
    return navigator;
}

} // namespace lumora::test
