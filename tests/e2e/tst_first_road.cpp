/*
 * Drives the program's own window from the splash page through sign-in, linking the drive, listing
 * the library, playback and closing, then starts the built program as a second process. The tests
 * form one chain: they begin on the page and with the settings the previous one left, so they
 * cannot be reordered or run singly. Steps act on widgets, while results are read from the
 * navigator's route, the settings, the player in the registry and the session's server. Most
 * results arrive later, so they are polled with a time limit.
 */
#include "cloud_session.h"
#include "test_main.h"
#include "whole_program.h"
#include "visible_widgets.h"
#include "window_mouse.h"

#include "app/app.h"
#include "app/main_window.h"
#include "framework/registry.h"
#include "framework/ui/navigator.h"
#include "pages/allSong/all_song_controller.h"
#include "pages/allSong/all_song_list_view.h"
#include "components/busy_button.h"
#include "pages/allSong/all_song_page.h"
#include "pages/auth/login/captcha_dialog.h"
#include "pages/auth/login/code_cells_input.h"
#include "pages/auth/login/login_page.h"
#include "pages/home/home_page.h"
#include "pages/home/home_tray.h"
#include "platform/settings.h"
#include "platform/settings_store.h"
#include "utils/play_util.h"

#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>

using lumora::test::CloudSession;
using lumora::test::press;
using lumora::test::startWholeProgram;
using lumora::test::topLevel;

// One run of the program as a new user meets it, on a real X display: every step through the
// widgets a user would touch, against the stand-in account server and drive.
class FirstRoadTest : public QObject
{
    Q_OBJECT
    CloudSession m_session;
    // Turns null when the window is deleted, which lets a test tell hidden from destroyed and
    // makes the delete in cleanupTestCase harmless if it is already gone.
    QPointer<MainWindow> m_window;

    QString route() const { return m_window->navigator()->currentRoute(); }
    HomePage *homePage() const { return qobject_cast<HomePage *>(m_window->navigator()->currentPage()); }
    static PlayUtil *playUtil() { return framework::registry().find<PlayUtil>(); }

    // The library opens in the home page's nested navigator, not the window's own. Null when the
    // home page is not current or shows another page, so tests can poll it.
    AllSongPage *libraryPage() const
    {
        HomePage *home = homePage();
        return home ? qobject_cast<AllSongPage *>(home->nestedNavigator()->currentPage()) : nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_session.start());
        // The files are in the drive before the program starts. Later tests count on exactly these
        // three: the folder names, the list size and the row count.
        QVERIFY(!m_session.addTone(QStringLiteral("晴天 Sunny.mp3"), QStringLiteral("晴天"), QStringLiteral("Sunny"), 20).isEmpty());
        QVERIFY(!m_session.addTone(QStringLiteral("夜曲 Nocturne.flac"), QStringLiteral("夜曲"), QStringLiteral("Nocturne"), 20).isEmpty());
        QVERIFY(!m_session.addTone(QStringLiteral("稻香 Rice.mp3"), QStringLiteral("稻香"), QStringLiteral("Rice"), 20).isEmpty());
        // Null when the platform is not xcb or the window does not show in time.
        m_window = startWholeProgram();
        QVERIFY2(m_window, "the program's window shows on an X display");
    }

    void cleanupTestCase() { delete m_window; }

    void splashLeadsToSignIn()
    {
        QCOMPARE(route(), QStringLiteral("/splash"));
        QVERIFY(press(QStringLiteral("登录/注册")));
        QTRY_COMPARE(route(), QStringLiteral("/login"));
    }

    void signInWithTheCaptcha()
    {
        auto *login = qobject_cast<LoginPage *>(m_window->navigator()->currentPage());
        QVERIFY(login);
        QTest::keyClicks(login->emailField(), CloudSession::email());
        QTest::keyClicks(login->passwordField(), CloudSession::password());
        QTest::mouseClick(login->loginButton(), Qt::LeftButton);
        // The dialog appears after the server has answered the click, so the code is fetched once
        // it is up; asking earlier could come before the captcha exists.
        QTRY_VERIFY_WITH_TIMEOUT(topLevel<CaptchaDialog>(), 10000);
        const QString answer = m_session.get(QStringLiteral("/dev/captcha?userEmail=") + CloudSession::email())
                                   .value(QStringLiteral("data")).toObject().value(QStringLiteral("code")).toString();
        QCOMPARE(answer.size(), 4);
        QTest::keyClicks(topLevel<CaptchaDialog>()->cells()->editor(), answer);
        QVERIFY(press(QStringLiteral("提 交")));
        QTRY_COMPARE_WITH_TIMEOUT(route(), QStringLiteral("/home"), 10000);
        QVERIFY(!Settings::token.get().isEmpty());
        // Signing in to the account does not link the drive; the next test starts from this
        // unlinked state.
        QVERIFY(!Settings::isAliYunLogin.get());
    }

    void libraryAsksForTheDriveThenLinksItByQr()
    {
        QVERIFY(press(QStringLiteral("音乐库")));
        // Without a linked drive the button must ask for the sign-in and leave the library closed.
        QVERIFY(!libraryPage());
        QVERIFY(press(QStringLiteral("确认登录")));
        // The stand-in approves the code at once; the set-up finds "Lumora音乐/音乐库" and adds "用户数据".
        QVERIFY(press(QStringLiteral("我知道了")));
        QTRY_VERIFY(Settings::isAliYunLogin.get());
        QVERIFY(!Settings::musicLibraryFileId.get().isEmpty());
        QVERIFY(!Settings::userDataFileId.get().isEmpty());
        // Listing the folder by its stored id proves that the set-up picked the existing folder
        // with the songs in it, not a new empty one.
        QStringList names = m_session.driveFolderNames(Settings::musicLibraryFileId.get());
        // The drive's order is not part of the check. QString sorts by code unit: 夜 (591C), 晴
        // (6674), 稻 (7A3B), which is the order expected below.
        names.sort();
        QCOMPARE(names, (QStringList{QStringLiteral("夜曲 Nocturne.flac"), QStringLiteral("晴天 Sunny.mp3"),
                                     QStringLiteral("稻香 Rice.mp3")}));
    }

    void libraryListsTheMusicFolder()
    {
        QVERIFY(press(QStringLiteral("音乐库")));
        QTRY_VERIFY(libraryPage());
        AllSongController *library = libraryPage()->controller();
        // Waits for both, as a finished load alone does not show that the songs arrived.
        QTRY_VERIFY_WITH_TIMEOUT(!library->isLoading() && library->driveList().size() == 3, 15000);
        QCOMPARE(libraryPage()->listView()->model()->rowCount(), 3);
    }

    void doubleClickPlaysAndTheBarSkips()
    {
        AllSongListView *view = libraryPage()->listView();
        // Expected ids come from the controller's list, so the test holds whatever order the songs
        // are listed in.
        const QList<DriveListItem> &songs = libraryPage()->controller()->driveList();
        // visualRect gives viewport coordinates, so the click goes to the viewport and not to the
        // view around it.
        lumora::test::doubleClick(view->viewport(), view->visualRect(view->model()->index(0, 0)).center());
        QTRY_COMPARE_WITH_TIMEOUT(playUtil()->currentSongId(), songs.at(0).fileId, 10000);
        // The position has to move past 500 as well, which shows that the song really advances and
        // not just that the player reports playing.
        QTRY_VERIFY_WITH_TIMEOUT(playUtil()->isPlaying() && playUtil()->position() > 500, 20000);

        // Next and previous follow the list: from row 0 to row 1 and back to row 0. The last wait
        // leaves a song playing, which the closing test needs.
        QVERIFY(press(QStringLiteral("下一首")));
        QTRY_COMPARE_WITH_TIMEOUT(playUtil()->currentSongId(), songs.at(1).fileId, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(playUtil()->isPlaying() && playUtil()->position() > 500, 20000);
        QVERIFY(press(QStringLiteral("上一首")));
        QTRY_COMPARE_WITH_TIMEOUT(playUtil()->currentSongId(), songs.at(0).fileId, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(playUtil()->isPlaying() && playUtil()->position() > 500, 20000);
    }

    // On a desktop with a tray, closing hides the window and the music plays on.
    void closingAtHomeKeepsTheProgramReachable()
    {
        // Forces the answer, so the result does not depend on whether this desktop has a tray.
        HomeTray::overrideAvailability(true);
        m_window->close();
        QTRY_VERIFY(!m_window->isVisible());
        // The pointer is still set, so close() hid the window without deleting it.
        QVERIFY(m_window);
        QVERIFY(playUtil()->isPlaying());
        // An empty value removes the override again.
        HomeTray::overrideAvailability(std::nullopt);
    }

    void theProgramStartedAgainOpensHomeSignedIn()
    {
        // The second process reads the settings from storage, so the sign-in held by this one has
        // to be written out first.
        storage().flush();
        QProcess program;
        program.setProcessChannelMode(QProcess::MergedChannels);
        // The instance socket lives in the runtime folder: one of its own keeps this start from
        // handing over to a player another test runs at the same time.
        QTemporaryDir socketDir;
        // Starts from this process's environment, so variables set here, such as the silent sound
        // output, reach the second program too.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), socketDir.path());
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(LUMORA_BINARY), {});
        QVERIFY(program.waitForStarted());
        // The splash finds the stored sign-in valid and replaces itself by the home window.
        QByteArray output;
        const bool home = QTest::qWaitFor([&] {
            // Collects the output across reads, as the awaited text may arrive in pieces.
            output += program.readAll();
            return output.contains("didPush RouteSettings(\"/index\"");
        }, 60000);
        // Ends the program before the checks, because a failing check returns at once and would
        // leave it running. Waiting for its end also keeps its runtime folder in place until it
        // has gone.
        program.kill();
        program.waitForFinished();
        QVERIFY2(home, output.constData());
        // Reaching home is not enough: a detour through the sign-in page would show up in the
        // output.
        QVERIFY(!output.contains("/login"));
    }
};

LUMORA_TEST_MAIN(FirstRoadTest)
#include "tst_first_road.moc"
