#include "routes/app_routes.h"

#include "components/play/play_bar.h"
#include "framework/registry.h"
#include "framework/ui/navigator.h"
#include "pages/allSong/all_song_binding.h"
#include "pages/allSong/all_song_controller.h"
#include "pages/allSong/all_song_page.h"
#include "pages/auth/editPassword/edit_password_controller.h"
#include "pages/auth/editPassword/my_home_page.h"
#include "pages/auth/account_manage/account_manage_controller.h"
#include "pages/auth/account_manage/account_manage_page.h"
#include "pages/auth/forget/forget_controller.h"
#include "pages/auth/forget/forget_page.h"
#include "pages/auth/login/login_controller.h"
#include "pages/auth/login/login_page.h"
#include "pages/auth/register/register_controller.h"
#include "pages/auth/register/register_page.h"
#include "pages/home/home_controller.h"
#include "pages/home/home_page.h"
#include "pages/index/index_controller.h"
#include "pages/index/index_page.h"
#include "pages/songList/song_list_controller.h"
#include "pages/songList/song_list_page.h"
#include "pages/playDetail/play_detail_page.h"
#include "pages/setting/cache_controller.h"
#include "pages/setting/cache_page.h"
#include "pages/setting/contact_controller.h"
#include "pages/setting/contact_page.h"
#include "pages/setting/donate_controller.h"
#include "pages/setting/donate_page.h"
#include "pages/setting/equalizer_page.h"
#include "pages/setting/setting_controller.h"
#include "pages/setting/setting_page.h"
#include "pages/setting/theme_controller.h"
#include "pages/setting/theme_page.h"
#include "platform/console.h"
#include "pages/splash/splash_controller.h"
#include "pages/splash/splash_page.h"
#include "pages/sync/sync_binding.h"
#include "pages/sync/sync_page.h"
#include "routes/home_navigator_observer.h"
#include "utils/play_util.h"

using framework::RouteEntry;
using framework::Transition;

namespace {
// The home window with the play bar under its content pages.
QWidget *homePageWithPlayBar()
{
    auto *page = new HomePage;
    auto *playBar = new PlayBar(framework::registry().find<PlayUtil>());
    QObject::connect(playBar, &PlayBar::addToPlaylistRequested, page, &HomePage::addPlayingSongToPlaylist);
    page->setPlayBar(playBar);
    return page;
}

template<typename Page>
RouteEntry route(const char *name, void (*binding)(), Transition transition, bool duplicates = false)
{
    return RouteEntry{QString::fromLatin1(name), [](const QVariantMap &) { return new Page; }, binding, transition,
                      duplicates};
}
} // namespace

QList<RouteEntry> AppPages::pages()
{
    return {
        route<SplashPage>("/splash", &splashBinding, Transition::Default),
        route<LoginPage>("/login", &loginBinding, Transition::Fade),
        route<RegisterPage>("/register", &registerBinding, Transition::Slide),
        route<AccountManagePage>("/accountManage", &accountManageBinding, Transition::Slide),
        RouteEntry{QStringLiteral("/editPassword"), [](const QVariantMap &) { return new MyHomePage; },
                   &editPasswordBinding, Transition::Slide, false},
        route<SettingPage>("/setting", &settingBinding, Transition::Slide),
        route<ThemePage>("/theme", &themeBinding, Transition::Slide),
        route<CachePage>("/cache", &cacheBinding, Transition::Slide),
        route<EqualizerPage>("/equalizer", nullptr, Transition::Slide),
        route<ContactPage>("/contact", &contactBinding, Transition::Slide),
        route<ForgetPage>("/forget", &forgetBinding, Transition::Slide),
        route<DonatePage>("/donate", &donateBinding, Transition::Slide),
        RouteEntry{QStringLiteral("/home"), [](const QVariantMap &) { return homePageWithPlayBar(); }, &homeBinding,
                   Transition::Fade, true},
        route<PlayDetailPage>("/playDetail", nullptr, Transition::Fade),
        route<IndexPage>("/index", &indexBinding, Transition::Slide, true),
        RouteEntry{QStringLiteral("/allSong"), [](const QVariantMap &arguments) { return new AllSongPage(arguments); },
                   &allSongBinding, Transition::Slide, true},
        route<SongListPage>("/songList", &songListBinding, Transition::Slide, true),
        route<SyncPage>("/sync", &syncBinding, Transition::Slide),
    };
}

QList<RouteEntry> AppPages::nestedPages()
{
    static const QList<QString> names{QStringLiteral("/index"), QStringLiteral("/allSong"), QStringLiteral("/songList"),
                                      QStringLiteral("/theme"), QStringLiteral("/setting"), QStringLiteral("/sync")};
    QList<RouteEntry> nested;
    for (RouteEntry route : pages()) {
        if (!names.contains(route.name))
            continue;
        route.transition = Transition::Fade;
        nested.append(route);
    }
    return nested;
}

framework::Navigator *AppPages::createNestedNavigator(QWidget *parent)
{
    auto *navigator = new framework::Navigator(NestedNavigatorId, nestedPages(), parent);
    navigator->setRouteRequestListener([](const framework::RouteInfo &route) {
        Console::print(QStringLiteral("settings: ") + HomeNavigatorObserver::describe(&route));
    });
    return navigator;
}
