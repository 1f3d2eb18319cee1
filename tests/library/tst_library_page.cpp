/*
 * Drives the library page with mouse and key events and checks what its controller, list, top bar
 * and footer then hold, with the local index switched off. One signed-in session and one player
 * serve the whole class, while init() gives every slot and data row a fresh navigator with its
 * first page loaded. After an action that loads, waitIdle() runs the event loop until the
 * controller is done. The sort setting, the player and the drive's authorisation outlive a slot,
 * so the order of the slots counts.
 */
#include "cloud_session.h"
#include "library_navigator.h"
#include "recording_toasts.h"
#include "test_main.h"
#include "visible_widgets.h"
#include "window_mouse.h"

#include "components/action_menu.h"
#include "components/search_field.h"
#include "framework/registry.h"
#include "framework/ui/navigator.h"
#include "models/record_fields.h"
#include "pages/allSong/all_song_binding.h"
#include "pages/allSong/all_song_controller.h"
#include "pages/allSong/all_song_footer.h"
#include "pages/allSong/all_song_list_view.h"
#include "pages/allSong/all_song_page.h"
#include "pages/allSong/all_song_top_bar.h"
#include "pages/allSong/library_query.h"
#include "platform/settings.h"
#include "service/play_service.h"
#include "utils/drive_index/library_index.h"
#include "utils/play_util.h"

#include <QJsonDocument>
#include <QLineEdit>
#include <QToolButton>
#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>

#include <clocale>

using lumora::test::click;
using lumora::test::CloudSession;

// The library page against a signed-in, linked drive whose library holds 250 files listed 50 a
// page, one name with a quote and a sub-folder.
class LibraryPageTest : public QObject
{
    Q_OBJECT
    CloudSession m_session{CloudSession::Options{true, 50, true}};
    RecordingToasts m_toasts;
    framework::Navigator *m_navigator = nullptr;
    // Shared by all slots. The folder double click expects an empty current song, so no slot
    // before it may start playback.
    PlayUtil *m_playUtil = nullptr;

    // Looked up afresh on each call, so it follows pushes and pops. It is null when the page on
    // top is not an AllSongPage, and the callers use it unchecked.
    AllSongPage *page() const { return qobject_cast<AllSongPage *>(m_navigator->currentPage()); }

    // Opens the library root the way the home window does, on a navigator of its own.
    void openLibrary()
    {
        // The navigator of the slot before goes first, so two never exist side by side and page()
        // cannot return an old page. On the first call the pointer is null and the delete does
        // nothing.
        delete m_navigator;
        m_navigator = lumora::test::openLibraryNavigator();
        QVERIFY(m_navigator);
        waitIdle();
    }

    // The condition calls page() again at each poll, so after a folder opens it watches the new
    // page. On a timeout the macro returns from this helper only: the failure is recorded, but the
    // calling slot runs on.
    void waitIdle() { QTRY_VERIFY_WITH_TIMEOUT(!page()->controller()->isLoading(), 15000); }

    // What the user does at the bottom of the list: drag the bar there, then turn the wheel.
    void scrollToBottom()
    {
        AllSongListView *view = page()->listView();
        // With the bar already at its maximum the wheel cannot move it further, so the wheel event
        // itself has to ask for the next page. Its angle of -120 is one notch downwards.
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
        QWheelEvent wheel(QPointF(10, 10), view->viewport()->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // sendEvent() delivers the wheel before it returns, so a caller may look at isLoading()
        // straight after.
        QCoreApplication::sendEvent(view->viewport(), &wheel);
    }

    // Needs a list with at least one row, so call it only after waitIdle().
    QString firstName() const { return page()->controller()->driveList().first().name; }

private Q_SLOTS:
    void initTestCase()
    {
        // Names mpv's null audio output, so that the run needs no sound device. It is set before
        // the PlayService is created.
        qputenv("LUMORA_MPV_AO", "null");
        // libmpv wants LC_NUMERIC to be "C", and the application object may have set the user's
        // locale by now, so it is put back here, before the player starts.
        std::setlocale(LC_NUMERIC, "C");
        // These pages page through the drive, as for folders the local index does not hold.
        LibraryIndex::setEnabled(false);
        QVERIFY(m_session.start());
        // Together with the quoted file and the folder "sub" the root holds 250 + 1 + 1 = 252
        // rows; the song inside "sub" is not one of them.
        m_session.addFillers(250);
        // By name this sorts before "sub" and the tracks, so it is row 0 and "sub" is row 1 while
        // the sort is A-Z.
        m_session.addFiller(QStringLiteral("it's here.mp3"));
        // A real song: the one a double click in the folder plays.
        QVERIFY(!m_session.addTone(QStringLiteral("sub/inner.mp3"), QStringLiteral("内"), QStringLiteral("Inner"), 20).isEmpty());
        QVERIFY(!m_session.signIn().isEmpty());
        QVERIFY(m_session.linkDrive());
        // A fixed sort makes the row order predictable. 4 lists the names A-Z, and the slot that
        // changes the setting ends on 4 again.
        Settings::sortTypeOfAllMusic.set(4);
        auto *player = new PlayService;
        QVERIFY(player->init());
        m_playUtil = framework::registry().put(new PlayUtil(player), QString(), true);
    }

    void cleanupTestCase() { delete m_navigator; }

    void init()
    {
        // Only the texts are emptied between slots. The notices count is left alone, so the last
        // slot's comparison with 1 takes in the slots before it.
        m_toasts.texts.clear();
        openLibrary();
    }

    // The third row guards the order of the two replacements. Its \' must become \\\', the
    // backslash doubled and the quote given its own. Escaping quotes first and backslashes second
    // would give four backslashes and a bare quote, which ends the string.
    void escapesQuotesAndBackslashes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("quote") << "it's" << "it\\'s";
        QTest::newRow("backslash") << "a\\b" << "a\\\\b";
        QTest::newRow("backslash before quote") << "\\' or name match '" << "\\\\\\' or name match \\'";
    }

    void escapesQuotesAndBackslashes()
    {
        QFETCH(QString, text);
        QFETCH(QString, escaped);
        QCOMPARE(LibraryQuery::escapeQueryText(text), escaped);
    }

    // A reply without its list is an error, never an empty folder.
    void replyWithoutItemsIsMalformed_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("files"); // -1: refused
        QTest::newRow("no items") << QByteArray(R"({"next_marker": ""})") << -1;
        QTest::newRow("items not a list") << QByteArray(R"({"items": {}})") << -1;
        QTest::newRow("empty folder") << QByteArray(R"({"items": [], "next_marker": ""})") << 0;
    }

    void replyWithoutItemsIsMalformed()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, files);
        // Text that does not parse yields an empty object, so a typing error in a row's JSON would
        // act like the "no items" row.
        const QJsonObject object = QJsonDocument::fromJson(reply).object();
        // Refusal has to come as a RecordError; another exception type, or a normal return, fails
        // the row.
        if (files < 0)
            QVERIFY_THROWS_EXCEPTION(RecordError, LibraryQuery::pageItems(object));
        else
            QCOMPARE(LibraryQuery::pageItems(object).size(), files);
    }

    void pagesLoadOnScrollUntilTheEndLine()
    {
        AllSongController *controller = page()->controller();
        QCOMPARE(controller->driveList().size(), 50);
        QCOMPARE(page()->footer()->text(), QString());
        // 252 rows at 50 a page take five scrolls after the opening page: 100, 150, 200, 250, 252.
        // The bound of 10 ends the loop if the end is never reported, and the count below then
        // fails.
        for (int pages = 1; !controller->isAllLoaded() && pages < 10; ++pages) {
            scrollToBottom();
            waitIdle();
        }
        QCOMPARE(controller->driveList().size(), 252);
        // The model has exactly the controller's rows, so the end line belongs to the footer and
        // is not a list row.
        QCOMPARE(page()->listView()->model()->rowCount(), 252);
        QCOMPARE(page()->footer()->text(), QStringLiteral("数据已全部加载完毕"));
        // One more scroll at the end asks for nothing.
        scrollToBottom();
        // Checked with no wait in between, since a load started by the wheel could be over by the
        // time a wait returned.
        QVERIFY(!controller->isLoading());
        QCOMPARE(controller->driveList().size(), 252);
    }

    void searchSendsQuotesSafely_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("quote") << "it's" << QStringList{QStringLiteral("it's here.mp3")};
        // Sent unescaped, the leading quote would end the search string and the rest would become
        // a second condition matching the tracks. Taken as plain text it occurs in no name, so the
        // list must be empty.
        QTest::newRow("quote that would close the string") << "' or name match 'track" << QStringList();
        QTest::newRow("backslash") << "\\" << QStringList();
    }

    void searchSendsQuotesSafely()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        AllSongTopBar *bar = page()->topBar();
        const QList<QToolButton *> tools = bar->findChildren<QToolButton *>();
        click(*std::find_if(tools.cbegin(), tools.cend(), [](QToolButton *b) { return b->accessibleName() == QStringLiteral("搜索"); }));
        QVERIFY(page()->controller()->isSearchMode());
        QTest::keyClicks(bar->searchBox(), text);
        QTest::keyClick(bar->searchBox(), Qt::Key_Return);
        waitIdle();
        // Comes before the names are compared, because two rows expect an empty list and a refused
        // request must not be mistaken for a search that found nothing.
        QVERIFY(!page()->controller()->isLoadError());
        QStringList listed;
        for (const DriveListItem &item : page()->controller()->driveList())
            listed.append(item.name);
        QCOMPARE(listed, names);
    }

    // The sort menu by mouse, then by keyboard: Space on the sort button, Down twice, Enter.
    void sortChangeReloadsAndIsStored()
    {
        AllSongController *controller = page()->controller();
        QCOMPARE(firstName(), QStringLiteral("it's here.mp3"));
        QToolButton *sort = nullptr;
        for (QToolButton *button : page()->topBar()->findChildren<QToolButton *>())
            sort = button->accessibleName() == QStringLiteral("排序") ? button : sort;
        QVERIFY(sort);
        QTest::mouseClick(sort, Qt::LeftButton, {}, sort->rect().center());
        ActionMenu *menu = lumora::test::shown<ActionMenu>();
        QVERIFY(menu);
        // The position in the menu equals the stored sort value, which the comparison with
        // sortLabel(3) confirms before the click.
        QAbstractButton *zToA = menu->items().at(3);
        QCOMPARE(zToA->text(), LibraryQuery::sortLabel(3));
        QTest::mouseClick(zToA, Qt::LeftButton, {}, zToA->rect().center());
        waitIdle();
        // The fillers are numbered from 0000 to 0249 with leading zeros, so in reverse order the
        // highest number leads, ahead of "sub" and "it's here.mp3".
        QCOMPARE(firstName(), QStringLiteral("track0249.mp3"));
        // Still one page: the new sort starts the list again instead of adding to the rows already
        // there.
        QCOMPARE(controller->driveList().size(), 50);
        QCOMPARE(Settings::sortTypeOfAllMusic.get(), 3);

        page()->activateWindow();
        // The keys below go to the window, not to a widget, so Qt hands them to the open menu or
        // the focused button as it does for a real keyboard. That needs an active window and the
        // focus on the sort button.
        QVERIFY(QTest::qWaitForWindowActive(page()->window()));
        sort->setFocus(Qt::TabFocusReason);
        QTest::keyClick(page()->window()->windowHandle(), Qt::Key_Space);
        QTRY_VERIFY(lumora::test::shown<ActionMenu>());
        QTest::keyClick(page()->window()->windowHandle(), Qt::Key_Down);
        QTest::keyClick(page()->window()->windowHandle(), Qt::Key_Down);
        QTest::keyClick(page()->window()->windowHandle(), Qt::Key_Return);
        QTRY_VERIFY(!lumora::test::shown<ActionMenu>());
        waitIdle();
        QCOMPARE(Settings::sortTypeOfAllMusic.get(), 4);
        // Once the menu is closed the focus must be back on its button, or a keyboard user would
        // lose their place. The cast gives both sides of QCOMPARE the same type.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(sort));
    }

    void batchSelectAllCountsLoadedFiles()
    {
        AllSongController *controller = page()->controller();
        controller->setBatchMode(true);
        QCOMPARE(page()->topBar()->selectionButton()->text(), QStringLiteral("添加到歌单(已选择0首)"));
        const QList<QPushButton *> buttons = page()->topBar()->findChildren<QPushButton *>();
        QPushButton *selectAll = *std::find_if(buttons.cbegin(), buttons.cend(),
                                               [](QPushButton *b) { return b->text() == QStringLiteral("全选"); });
        click(selectAll);
        // The second click shows that selecting all neither toggles the selection off nor counts a
        // song twice, though it does raise the notice again.
        click(selectAll);
        // The first page: "it's here.mp3", the folder "sub" (never selected), 48 tracks.
        QCOMPARE(page()->topBar()->selectionButton()->text(), QStringLiteral("添加到歌单(已选择49首)"));
        QCOMPARE(m_toasts.texts.count(ToastUtil::NoticeText), 2);
        // Row 0 is "it's here.mp3", a selected file, so 49 drops to 48. The songs and their ids
        // are two collections that have to shrink together.
        controller->removeSelectedSong(controller->driveList().first().fileId);
        QCOMPARE(controller->selectedSongs().size(), 48);
        QCOMPARE(controller->selectedFileIds().size(), 48);
        controller->setBatchMode(false);
        QVERIFY(controller->selectedSongs().isEmpty());
    }

    // A drive may list a file without a size or an extension; it still becomes a song.
    void filesWithoutSizeOrExtensionBecomeSongs()
    {
        DriveListItem bare;
        bare.isFile = true;
        bare.fileId = QStringLiteral("f1");
        bare.name = QStringLiteral("README");
        bare.createdAt = QStringLiteral("2024-01-01T00:00:00.000Z");
        const Song song = AllSongController::songOf(bare);
        QCOMPARE(song.songId, bare.fileId);
        QCOMPARE(song.songName, bare.name);
        QCOMPARE(song.fileSize, 0);
        QCOMPARE(song.fileExtension, QString());
    }

    void folderTapOpensItsOwnPage()
    {
        AllSongController *root = page()->controller();
        int folderRow = -1;
        // Stops at the first row that is not a file and leaves -1 when there is none. Under A-Z
        // that is row 1, "sub".
        for (int i = 0; i < root->driveList().size() && folderRow < 0; ++i)
            folderRow = root->driveList().at(i).isFile ? -1 : i;
        QVERIFY(folderRow >= 0);
        const QRect rect = page()->listView()->visualRect(page()->listView()->model()->index(folderRow, 0));
        QTest::mouseClick(page()->listView()->viewport(), Qt::LeftButton, {}, rect.center());
        // Read without waiting: the page is pushed during the click itself, before its content has
        // loaded.
        QCOMPARE(m_navigator->depth(), 2);
        waitIdle();
        QCOMPARE(page()->controller()->folderName(), QStringLiteral("sub"));
        QCOMPARE(page()->controller()->driveList().size(), 1);
        // The folder gets a controller of its own and the root's stays alive underneath, so going
        // back shows the same controller with its list, not a rebuilt one.
        QVERIFY(page()->controller() != root);
        m_navigator->pop();
        QCOMPARE(page()->controller(), root);
    }

    // The first click of a double click on a folder opens it; the second lands on the song row
    // now under the pointer, and must not play it.
    void doubleClickOnAFolderOnlyOpensIt()
    {
        AllSongListView *view = page()->listView();
        int folderRow = -1;
        for (int i = 0; i < page()->controller()->driveList().size() && folderRow < 0; ++i)
            folderRow = page()->controller()->driveList().at(i).isFile ? -1 : i;
        QVERIFY(folderRow >= 0);
        // The folder's row at the top, where the folder's one song will be.
        view->scrollTo(view->model()->index(folderRow, 0), QAbstractItemView::PositionAtTop);
        // Where the pointer stays, in the window: the old page goes once the new one shows.
        const QPoint at = lumora::test::inWindow(view->viewport(), view->visualRect(view->model()->index(folderRow, 0)).center());
        using lumora::test::pressOrRelease;
        pressOrRelease(m_navigator, at, QEvent::MouseButtonPress);
        pressOrRelease(m_navigator, at, QEvent::MouseButtonRelease);
        QCOMPARE(m_navigator->depth(), 2);
        waitIdle();
        AllSongListView *opened = page()->listView();
        QCOMPARE(page()->controller()->folderName(), QStringLiteral("sub"));
        // The second click proves something only if the song row is really under the pointer, so
        // wait until the new list is visible and row 0 lies at that point.
        QTRY_VERIFY(opened->isVisible() && opened->indexAt(opened->viewport()->mapFrom(m_navigator, at)).row() == 0);
        pressOrRelease(m_navigator, at, QEvent::MouseButtonPress);
        pressOrRelease(m_navigator, at, QEvent::MouseButtonRelease);
        // An event that must not happen cannot be polled for, so a wrongly started song gets half
        // a second to show up.
        QTest::qWait(500);
        QCOMPARE(m_playUtil->currentSongId(), QString());

        // A double click of its own on that row plays it.
        lumora::test::doubleClick(opened->viewport(), opened->visualRect(opened->model()->index(0, 0)).center());
        // Shows that the row can be played at all; without this the empty song id above could
        // merely mean a file that never plays.
        QTRY_COMPARE_WITH_TIMEOUT(m_playUtil->currentSongId(), page()->controller()->driveList().at(0).fileId, 10000);
    }

    // Last: it withdraws the drive's authorisation.
    void revokedDriveSaysAuthorisationExpired()
    {
        m_session.revokeDrive();
        // Both changes come before refresh(): the drive's side no longer accepts the app, and the
        // token time kept in the settings is back at zero.
        Settings::aliYunDriveTokenTime.set(0.0);
        page()->controller()->refresh();
        waitIdle();
        QVERIFY(page()->controller()->isLoadError());
        QVERIFY(m_toasts.texts.contains(QStringLiteral("授权已过期")));
        QCOMPARE(m_toasts.notices, 1);
        QCOMPARE(page()->footer()->text(), QStringLiteral("加载出错，点我重试"));
        // A failed refresh keeps the rows that were loaded before it; the error shows in the
        // footer and the toast, not as an emptied list.
        QCOMPARE(page()->controller()->driveList().size(), 50);
    }
};

LUMORA_TEST_MAIN(LibraryPageTest)
#include "tst_library_page.moc"
