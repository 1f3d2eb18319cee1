// Not a test: walks the program's pages and overlays and saves a screen picture of each.
#include "audio_fixtures.h"
#include "cloud_session.h"
#include "visible_widgets.h"

#include "app/app.h"
#include "app/main_window.h"
#include "components/action_menu.h"
#include "components/collection_operate_components.h"
#include "framework/registry.h"
#include "framework/ui/navigator.h"
#include "framework/ui/side_sheet_host.h"
#include "pages/allSong/all_song_controller.h"
#include "pages/allSong/all_song_list_view.h"
#include "pages/allSong/all_song_page.h"
#include "pages/home/home_controller.h"
#include "pages/home/home_page.h"
#include "pages/home/home_sidebar.h"
#include "platform/settings.h"
#include "service/play_service.h"
#include "utils/play_util.h"
#include "utils/toast_util.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QListView>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>

using namespace lumora::test;

static QString outDir;
// Raised before use, so the first picture is 01_splash.png and the files sort in the order of the
// walk. A part that is skipped leaves no gap; later pictures just get lower numbers.
static int shot = 0;

// Waits first, with the event loop running, so that pages and animations can settle, then grabs
// the whole screen and not just the main window. That way popups with a window of their own are in
// the picture too.
static void save(const QString &name, int settleMs = 700)
{
    QTest::qWait(settleMs);
    const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
    screen.save(QStringLiteral("%1/%2_%3.png").arg(outDir).arg(++shot, 2, 10, QLatin1Char('0')).arg(name));
}

// Gives the button up to 10 seconds to appear. If it does not, the walk logs the name and goes on,
// so a missing button costs time and one step but does not end the run.
static bool pressNamed(const QString &name)
{
    if (!QTest::qWaitFor([&] { return visibleButton(name) != nullptr; }, 10000)) {
        qWarning() << "no button" << name;
        return false;
    }
    click(visibleButton(name));
    return true;
}

// Sends Escape to whatever should close. A visible ActionMenu with items comes before the active
// popup, and the key goes to its first item; without either, the focus widget gets it, then the
// active window. The wait lets the overlay go before the next step.
static void escape()
{
    QWidget *w = QApplication::activePopupWidget();
    for (QWidget *top : QApplication::topLevelWidgets()) {
        for (ActionMenu *menu : top->findChildren<ActionMenu *>()) {
            if (menu->isVisible() && !menu->items().isEmpty())
                w = menu->items().first();
        }
    }
    if (!w)
        w = QApplication::focusWidget();
    if (!w)
        w = QApplication::activeWindow();
    if (w)
        QTest::keyClick(w, Qt::Key_Escape);
    QTest::qWait(400);
}

// Copies the files with their folders kept: b/c.mp3 below the source becomes b/c.mp3 below the
// target. Folders without files are not created, and files already present stay as they are, since
// QFile::copy does not overwrite.
static void copyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(file);
        // QFile::copy does not create missing folders.
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(file, target);
    }
}

static void makeFixtures(const QString &music)
{
    using lumora::fixtures::FixtureTags;
    lumora::fixtures::makeTaggedTone(music + "/夜空中最亮的星.mp3", FixtureTags{"夜空中最亮的星", {"逃跑计划"}, {}, "[00:00.00]夜空中最亮的星\n[00:01.00]能否听清\n[00:02.00]那仰望的人\n[00:03.00]心底的孤独和叹息", true}, 20);
    // The end of the walk finds this song by the start of its name, "Song Without", to show the
    // detail page for a song with no lyric.
    lumora::fixtures::makeTaggedTone(music + "/Song Without Lyrics.mp3", FixtureTags{"Song Without Lyrics", {"Someone"}, {}, {}, false}, 8);
    // These have empty tags. A name that already ends in .mp3 is used as it is, while 晴天 becomes
    // 晴天.mp3.
    for (const char *name : {"晴天", "稻香", "A Very Long Song Name That Goes On And On Beyond The Column.mp3", "七里香", "告白气球"})
        lumora::fixtures::makeTaggedTone(music + "/" + QString::fromUtf8(name) + (QString::fromUtf8(name).endsWith(".mp3") ? "" : ".mp3"), FixtureTags{}, 6);
    QDir(music).mkdir(QStringLiteral("专辑"));
}

int main(int argc, char **argv)
{
    // The home directory of this run, deleted when main returns. The variables below point
    // settings, data and cache into it, and they are set before the application object and the
    // session exist, so that nothing reads the user's own paths first.
    QTemporaryDir home;
    const QByteArray path = home.path().toUtf8();
    qputenv("HOME", path);
    qputenv("XDG_CONFIG_HOME", path + "/.config");
    qputenv("XDG_DATA_HOME", path + "/.local/share");
    qputenv("XDG_CACHE_HOME", path + "/.cache");
    qputenv("LUMORA_DOCUMENTS_DIR", path + "/Documents");
    qputenv("LUMORA_CACHE_DIR", path + "/cache");
    qputenv("LUMORA_MPV_AO", "null");
    QDir().mkpath(home.path() + "/Documents");
    QApplication app(argc, argv);
    // Has to follow the QApplication, which on Unix sets the locale from the environment; libmpv
    // needs the C numeric locale.
    std::setlocale(LC_NUMERIC, "C");
    outDir = qEnvironmentVariable("TOUR_OUT", QStringLiteral("/tmp/tour"));
    QDir().mkpath(outDir);
    const QString theme = qEnvironmentVariable("TOUR_THEME");
    // Only the presence of the variable counts, so TOUR_MAX=0 maximises as well. The same goes for
    // TOUR_SIGNED_OUT, TOUR_MIN and TOUR_LIBRARY_ONLY.
    const bool maximise = qEnvironmentVariableIsSet("TOUR_MAX");

    CloudSession session;
    // Exit code 1 means the session did not start, 2 that signing in or linking the drive failed.
    // Once the window is up the result is 0, even if buttons were not found.
    if (!session.start())
        return 1;
    const QString music = session.musicDir();
    const QString demo = qEnvironmentVariable("TOUR_MUSIC"); // e.g. the demo library of run.sh
    if (!demo.isEmpty())
        copyTree(demo, music);
    else
        makeFixtures(music);
    const bool signedOut = qEnvironmentVariableIsSet("TOUR_SIGNED_OUT"); // the sign-in pages only
    // The drive is linked only after a successful sign-in; a signed-out run does neither.
    if (!signedOut && (session.signIn().isEmpty() || !session.linkDrive()))
        return 2;
    // Set before the window is created, so that the first picture already has the theme.
    if (!theme.isEmpty())
        Settings::theme.set(theme);

    // In the registry before createApp runs, so that code started there can look the player up by
    // type.
    framework::registry().put(new PlayService, QString(), true)->init();
    MainWindow *window = createApp();
    window->showWhenReady();
    QTest::qWaitFor([window] { return window->isVisible(); }, 30000);
    // A short wait, to catch the splash before the home page takes its place.
    save(QStringLiteral("splash"), 300);
    if (signedOut) {
        save(QStringLiteral("start"), 3000);
        pressNamed(QStringLiteral("登录/注册"));
        save(QStringLiteral("sign_in"), 1200);
        pressNamed(QStringLiteral("注册账号"));
        save(QStringLiteral("register"), 1200);
        return 0;
    }
    QTest::qWaitFor([window] { return window->navigator()->currentRoute() == QStringLiteral("/home"); }, 30000);
    if (maximise)
        window->showMaximized();
    if (qEnvironmentVariableIsSet("TOUR_MIN"))
        window->resize(MainWindow::MinimumSize);
    // Two playlists, so that the sidebar has rows for the playlist page further down.
    auto *homeController = framework::registry().find<HomeController>();
    homeController->addCollectionSubmit(QStringLiteral("通勤路上"));
    homeController->addCollectionSubmit(QStringLiteral("周末的歌"));
    save(QStringLiteral("home"), 1500);
    ToastUtil::showSuccessMessage(QStringLiteral("添加成功"));
    save(QStringLiteral("toast"), 400);
    // Time for the toast to go, so that the next picture shows the page without it.
    QTest::qWait(2500);
    save(QStringLiteral("after_toast"), 100);

    pressNamed(QStringLiteral("音乐库"));
    if (qEnvironmentVariableIsSet("TOUR_LIBRARY_ONLY")) { // the README's picture: the library, playing
        QTest::qWait(2500); // the first page listed
        pressNamed(QStringLiteral("开始播放"));
        QTest::qWaitFor([] { return !framework::registry().find<PlayUtil>()->currentSongId().isEmpty(); }, 20000);
        save(QStringLiteral("library"), 3000);
        return 0;
    }
    save(QStringLiteral("library"), 2500);
    // The library page sits in the home page's own navigator, not in the window's, so /home has to
    // be current here. If the inner page is another one, list stays null and the row steps are
    // skipped.
    auto *page = qobject_cast<AllSongPage *>(qobject_cast<HomePage *>(window->navigator()->currentPage())->nestedNavigator()->currentPage());
    auto *list = page ? page->findChild<AllSongListView *>() : nullptr;
    if (list && list->model()->rowCount() > 2) {
        const QPoint at = list->visualRect(list->model()->index(2, 0)).center();
        // Item views take mouse events on their viewport, and visualRect is in viewport
        // coordinates too.
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::qWait(3000);
        // A fallback for when the double click has started no song: the later pictures of the
        // player need one.
        if (framework::registry().find<PlayUtil>()->currentSongId().isEmpty())
            pressNamed(QStringLiteral("开始播放"));
        QTest::qWait(2000);
        // Sent to the window handle, not to the widget: Qt makes the context menu event from a
        // right click only on the way through the window. The point is therefore mapped to window
        // coordinates.
        QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, list->viewport()->mapTo(window, list->visualRect(list->model()->index(3, 0)).center()));
        save(QStringLiteral("row_menu"));
        escape();
    }
    pressNamed(QStringLiteral("播放列表"));
    save(QStringLiteral("play_list_sheet"));
    // A second press of the same button stands in for escape() here.
    pressNamed(QStringLiteral("播放列表"));
    QTest::qWait(500);
    pressNamed(QStringLiteral("添加到歌单"));
    save(QStringLiteral("add_to_playlist_sheet"));
    escape();
    pressNamed(QStringLiteral("音量"));
    save(QStringLiteral("volume_popover"));
    escape();
    pressNamed(QStringLiteral("批量操作"));
    save(QStringLiteral("batch"));
    escape();
    pressNamed(QStringLiteral("新建歌单"));
    save(QStringLiteral("create_dialog"));
    escape();

    // Playlist page
    auto *sidebar = window->findChild<HomeSidebar *>();
    if (sidebar && sidebar->listView()->model()->rowCount() > 0) {
        QListView *rows = sidebar->listView();
        click(rows->viewport());
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualRect(rows->model()->index(0, 0)).center());
        save(QStringLiteral("playlist_page"), 1200);
        pressNamed(QStringLiteral("搜索"));
        save(QStringLiteral("playlist_search"));
    }
    pressNamed(QStringLiteral("首页"));
    save(QStringLiteral("index"), 1000);
    pressNamed(QStringLiteral("设置"));
    save(QStringLiteral("settings"), 1000);
    pressNamed(QStringLiteral("主题"));
    save(QStringLiteral("theme"), 1000);
    pressNamed(QStringLiteral("同步"));
    save(QStringLiteral("sync"), 1000);
    pressNamed(QStringLiteral("账号"));
    save(QStringLiteral("account_popup"));
    escape();

    // Detail page
    pressNamed(QStringLiteral("播放详情"));
    save(QStringLiteral("detail"), 1500);
    pressNamed(QStringLiteral("词"));
    save(QStringLiteral("detail_lyric_sheet"));
    escape();
    {
        // Searched by hand because the button must belong to the main window itself and not to
        // another top-level window. It stops at the first match, as a second press could close the
        // list again. Unlike pressNamed, this does not wait for the button.
        for (QAbstractButton *b : window->findChildren<QAbstractButton *>()) {
            if (b->isVisible() && b->accessibleName() == QStringLiteral("播放列表") && b->window() == window) {
                click(b);
                break;
            }
        }
    }
    save(QStringLiteral("detail_play_list"));
    escape();
    pressNamed(QStringLiteral("添加到歌单"));
    save(QStringLiteral("detail_add_to_playlist"));
    escape();
    pressNamed(QStringLiteral("音量"));
    save(QStringLiteral("detail_volume"));
    escape();
    auto *playUtil = framework::registry().find<PlayUtil>();
    if (playUtil) {
        // With a library from TOUR_MUSIC there may be no such song; the next picture then shows
        // the one already playing.
        for (const PlayUtil::Entry &entry : playUtil->currentPlayList()) {
            if (entry.value(QStringLiteral("songName")).toString().startsWith(QStringLiteral("Song Without")))
                playUtil->play(PlayUtil::songOfEntry(entry));
        }
    }
    save(QStringLiteral("detail_other_song"), 2500);
    pressNamed(QStringLiteral("收起"));
    // Lets the detail page close before it is opened again for the last picture, now with the
    // other song.
    QTest::qWait(800);
    pressNamed(QStringLiteral("播放详情"));
    save(QStringLiteral("detail_reopened"), 1500);
    return 0;
}
