/*
 * Drives the real main window with mouse and keyboard against a test cloud session and checks the
 * outcome in three places: the library database, the toasts and what the pages show. The session
 * and the player are set up once; init() then empties the tables and opens a new window for each
 * test, and cleanup() closes it. Most steps go through helpers that find a control, act on it and
 * wait until its page or sheet has loaded. Memberships are written when a sheet closes, so tests
 * close the sheet first and then poll the database.
 */
#include "accessible_tree.h"
#include "audio_fixtures.h"
#include "cloud_session.h"
#include "recording_toasts.h"
#include "test_main.h"
#include "window_mouse.h"
#include "visible_widgets.h"

#include "app/main_window.h"
#include "components/action_menu.h"
#include "components/collection_membership.h"
#include "components/collection_operate_components.h"
#include "components/collection_sheets.h"
#include "components/collection_tick_list.h"
#include "components/create_collection_dialog.h"
#include "components/overlay_panel.h"
#include "components/search_field.h"
#include "components/show_song_img.h"
#include "components/song_delete_dialog.h"
#include "components/song_relation_collection.h"
#include "framework/registry.h"
#include "framework/ui/navigator.h"
#include "framework/ui/side_sheet_host.h"
#include "pages/allSong/all_song_controller.h"
#include "pages/allSong/all_song_list_view.h"
#include "pages/allSong/all_song_page.h"
#include "pages/allSong/all_song_row_delegate.h"
#include "pages/allSong/all_song_top_bar.h"
#include "pages/home/collection_list_model.h"
#include "pages/home/home_controller.h"
#include "pages/home/home_page.h"
#include "pages/home/home_sidebar.h"
#include "pages/index/collection_tile_delegate.h"
#include "pages/index/index_page.h"
#include "pages/songList/song_list_controller.h"
#include "pages/songList/song_list_header.h"
#include "pages/songList/song_list_model.h"
#include "pages/songList/song_list_page.h"
#include "platform/download_cache.h"
#include "platform/settings.h"
#include "service/play_service.h"
#include "utils/db/collection_db_operator.h"
#include "utils/db/song_collection_db_operator.h"
#include "utils/db/song_db_operator.h"
#include "utils/db_util.h"
#include "utils/play_util.h"

#include <QLabel>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QSemaphore>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QToolButton>

#include <clocale>

using lumora::test::CloudSession;

namespace {
// The names mix upper case, lower case and Chinese so that the sort test can tell pinyin order
// from plain code order. There are four, so a batch of three leaves one song out.
const QStringList s_names{QStringLiteral("Beta.mp3"), QStringLiteral("阿甘.mp3"), QStringLiteral("alpha.mp3"),
                          QStringLiteral("Zed.mp3")};

// Runs statements on the library file through a connection of the test's own.
void execOnLibrary(const QStringList &statements)
{
    // A connection name of its own keeps this apart from the connections that the application has
    // open on the same file.
    const QString name = QStringLiteral("test-side");
    {
        // The inner scope destroys the database handle and the queries before removeDatabase()
        // runs; Qt warns that a connection is still in use when a copy of it is alive at that
        // point.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(DbUtil::getDbFilePath());
        QVERIFY(db.open());
        for (const QString &statement : statements)
            QVERIFY2(QSqlQuery(db).exec(statement), qPrintable(statement));
    }
    QSqlDatabase::removeDatabase(name);
}

// Sends the event straight to the widget, so `at` is in the widget's own coordinates. That is
// enough for buttons and list viewports, but it does not raise a context menu; rightClickRow() is
// there for that.
void click(QWidget *widget, const QPoint &at, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseClick(widget, button, {}, at);
}

// Chinese text reaches a field as an input method's commit, as it does from a user's keyboard.
void typeText(QWidget *field, const QString &text)
{
    // The event has no preedit text, only a commit string, which the field inserts at its cursor
    // or in place of its selection.
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(field, &commit);
}

void clickRow(QAbstractItemView *view, int row)
{
    // visualRect() answers in viewport coordinates, so the click has to go to the viewport and not
    // to the view around it.
    click(view->viewport(), view->visualRect(view->model()->index(row, 0)).center());
}

// Clicks the entry `entry` of the open menu; false when no menu with that entry shows.
bool chooseInMenu(const QString &entry)
{
    // The wait keeps the pointer it found, so the loop below works on the very menu that ended the
    // wait.
    ActionMenu *menu = nullptr;
    if (!QTest::qWaitFor([&menu] { return (menu = lumora::test::shown<ActionMenu>()) != nullptr; }, 15000))
        return false;
    for (QAbstractButton *item : menu->items()) {
        // The text must match in full; an entry that merely begins with `entry` is passed over.
        if (item->text() == entry) {
            click(item, item->rect().center());
            return true;
        }
    }
    return false;
}

// A right click on a row of `view`, through its window as the mouse gives it.
void rightClickRow(QAbstractItemView *view, int row)
{
    // The event goes to the native window handle, so the point is mapped from the viewport to the
    // window. Qt derives the context menu event from window input, which a mouse event sent
    // directly to the widget would skip.
    const QPoint at = view->visualRect(view->model()->index(row, 0)).center();
    QTest::mouseClick(view->window()->windowHandle(), Qt::RightButton, {}, view->viewport()->mapTo(view->window(), at));
}
} // namespace

// Playlists as a user keeps them, through mouse and keys on the real main window: memberships
// from the play bar, the library rows and the batch, the playlist page and grid, the sidebar's
// rename and delete, favourites, and what a failed write leaves.
class PlaylistsTest : public QObject
{
    Q_OBJECT
    CloudSession m_session;
    // Texts pile up during a test. A test that asserts the absence of a toast, or wants to see a
    // new one, has to clear the list first or compare counts.
    RecordingToasts m_toasts;
    // Looked up again by each openWindow(), because closeWindow() resets the registry it came
    // from.
    PlayUtil *m_playUtil = nullptr;
    // Turns null by itself when closeWindow() deletes the window.
    QPointer<MainWindow> m_window;

    HomePage *homePage() const { return qobject_cast<HomePage *>(m_window->navigator()->currentPage()); }
    // Static, so that a lambda which does not capture `this` can call it too.
    static CollectionOperateComponents *collections() { return framework::registry().find<CollectionOperateComponents>(); }
    // The library, playlist and grid pages live in this navigator inside the home page; the
    // window's own navigator holds the home page itself.
    framework::Navigator *nested() const { return homePage()->nestedNavigator(); }
    SideSheetHost *host() const { return homePage()->findChild<SideSheetHost *>(); }

    void openWindow()
    {
        m_window = new MainWindow;
        m_window->resize(MainWindow::StartSize);
        m_window->show();
        // Clicks sent through the window handle need a window that is really on the screen, so
        // nothing else happens before it is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        m_window->navigator()->push(QStringLiteral("/home"));
        QVERIFY(homePage());
        // The window shows toasts through its own host; the test reads them from its recorder.
        ToastUtil::setPresenter(&m_toasts);
        m_playUtil = framework::registry().find<PlayUtil>();
    }

    void closeWindow()
    {
        // The order matters: the window goes first, then the objects it left to deleteLater(),
        // which would otherwise wait for an event loop, and last the registry through which the
        // pages find their shared objects.
        delete m_window;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        framework::registry().reset();
    }

    // The sidebar's "新建歌单", a name typed, "确 认".
    void createPlaylist(const QString &name)
    {
        // Buttons are told apart by their accessible name; the loop keeps the last match, or null
        // when there is none.
        QToolButton *add = nullptr;
        for (QToolButton *button : homePage()->sidebar()->findChildren<QToolButton *>())
            add = button->accessibleName() == QStringLiteral("新建歌单") ? button : add;
        QVERIFY(add);
        click(add, add->rect().center());
        // The outcome is not checked here, so the same helper serves tests in which the name is
        // refused or the write fails.
        typeNameAndConfirm(name);
    }

    // The two ways a user can accept the name dialog; both must lead to the same result.
    enum class Confirm { Click, Enter };

    // The name typed into the open name dialog, then "确 认" clicked or Enter pressed in the field.
    void typeNameAndConfirm(const QString &name, Confirm confirm = Confirm::Click)
    {
        CreateCollectionDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = lumora::test::topLevel<CreateCollectionDialog>()));
        // Clears whatever the field holds first, because a committed text is inserted and would
        // otherwise be joined to a name already there.
        dialog->nameField()->selectAll();
        QTest::keyClick(dialog->nameField(), Qt::Key_Backspace);
        typeText(dialog->nameField(), name);
        if (confirm == Confirm::Enter)
            QTest::keyClick(dialog->nameField(), Qt::Key_Return);
        else
            click(dialog->confirmButton(), dialog->confirmButton()->rect().center());
    }

    // Reads the database, not the sidebar. Gives 0 when no playlist has the name, and the first
    // one in list order when several share it.
    qint64 playlistId(const QString &name) const
    {
        for (const Collection &collection : CollectionDbOperator::getCollectionListFromDb()) {
            if (collection.collectionName == name)
                return collection.id.value_or(0);
        }
        return 0;
    }

    // The library page after a click on "音乐库", once listed; nullptr when it never was.
    AllSongPage *openLibrary()
    {
        if (!lumora::test::press(QStringLiteral("音乐库")))
            return nullptr;
        auto *page = qobject_cast<AllSongPage *>(nested()->currentPage());
        // Rows can be clicked only after the listing has arrived; a page still loading after 15
        // seconds counts as a failure.
        if (!page || !QTest::qWaitFor([page] { return !page->controller()->isLoading(); }, 15000))
            return nullptr;
        return page;
    }

    // Plays the library's first song with a double click; its id, or "" when it did not load.
    QString playFirstSong()
    {
        AllSongPage *page = openLibrary();
        if (!page)
            return QString();
        AllSongListView *view = page->listView();
        lumora::test::doubleClick(view->viewport(), view->visualRect(view->model()->index(0, 0)).center());
        // The id comes from the controller's list while the click went to row 0 of the view, so
        // both must start with the same item, and that item must be a song.
        const QString songId = page->controller()->driveList().first().fileId;
        // Waits until the song is the current one, not until sound plays; a test that needs
        // playback has to wait for isPlaying() itself.
        return QTest::qWaitFor([&] { return m_playUtil->currentSongId() == songId; }, 15000) ? songId : QString();
    }

    // Null when no sheet is open and also when the top sheet is of another kind, such as the queue
    // sheet, so !sheet() alone does not mean that the host is closed.
    SongRelationCollection *sheet() const { return qobject_cast<SongRelationCollection *>(host()->topSheet()); }

    // Clicks the sheet's row of the playlist named `name`.
    void tick(SongRelationCollection *sheet, const QString &name)
    {
        QListView *list = sheet->tickList()->listView();
        // The playlists reach the list after the sheet is shown, and match() on an empty model
        // would find nothing.
        QTRY_VERIFY(list->model()->rowCount() > 0);
        // With its default flags match() takes the first row whose text begins with `name`,
        // ignoring case.
        const QModelIndexList found = list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, name);
        QVERIFY(!found.isEmpty());
        // The click toggles the row, so calling tick() on a ticked playlist unticks it.
        clickRow(list, found.first().row());
    }

    // Names come in row order, so a comparison with a list checks the order of the playlists as
    // well.
    static QStringList tickedNames(SongRelationCollection *sheet)
    {
        QStringList names;
        QAbstractItemModel *model = sheet->tickList()->listView()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->index(row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked)
                names.append(model->index(row, 0).data().toString());
        }
        return names;
    }

    // The play bar's "添加到歌单" sheet once its ticks have loaded; nullptr when it never did.
    SongRelationCollection *openPlayBarSheet()
    {
        // The button toggles: pressed while its sheet is open it would close it, so the sheet must
        // be closed before this call.
        if (!lumora::test::press(QStringLiteral("添加到歌单")))
            return nullptr;
        // Loading also ends when the read fails. A returned sheet may therefore show an error
        // instead of playlists, which membershipLoadErrorOffersARetry() relies on.
        if (!QTest::qWaitFor([this] { return sheet() && !collections()->membership()->isRelationLoading(); }, 15000))
            return nullptr;
        return sheet();
    }

    void closeSheetWithEscape()
    {
        // The key goes to the topmost sheet, so with two sheets stacked each call closes one.
        // Closing is what saves changed ticks, and the saving may finish later, so callers poll
        // for the result.
        QTest::keyClick(host()->topSheet(), Qt::Key_Escape);
    }

    // A new playlist `name` holding the library's first song, played and ticked from the play
    // bar's sheet; the song's id, or "" when a step failed.
    QString playFirstSongInto(const QString &name)
    {
        createPlaylist(name);
        const QString songId = playFirstSong();
        // A song that did not load skips the sheet, and both failures leave through the same empty
        // result.
        SongRelationCollection *opened = songId.isEmpty() ? nullptr : openPlayBarSheet();
        if (!opened)
            return QString();
        tick(opened, name);
        closeSheetWithEscape();
        // Exactly one membership is expected, which holds because init() has emptied the tables
        // before the test.
        const bool joined = QTest::qWaitFor(
            [&songId] { return SongDbOperator::getSongRelationCollectionFromDb(songId).size() == 1; }, 15000);
        return joined ? songId : QString();
    }

    // A click on the sidebar row of `name`: its page once loaded, or nullptr.
    SongListPage *openPlaylistFromSidebar(const QString &name)
    {
        QListView *list = homePage()->sidebar()->listView();
        const QModelIndexList found = list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, name);
        if (found.isEmpty())
            return nullptr;
        clickRow(list, found.first().row());
        auto *page = qobject_cast<SongListPage *>(nested()->currentPage());
        // The page changes at once on the click, but its songs follow later; the cast fails when
        // the click opened something other than a playlist.
        if (!page || !QTest::qWaitFor([page] { return !page->controller()->isLoading(); }, 15000))
            return nullptr;
        return page;
    }

    // Takes the names from the controller in the order of its current sort and search, without
    // looking at the painted rows.
    static QStringList shownNames(SongListPage *page)
    {
        QStringList names;
        for (const Song &song : page->controller()->songsOfCollection())
            names.append(song.songName);
        return names;
    }

    // Right-clicks the sidebar row of `name` and chooses `entry` in its menu.
    void sidebarMenu(const QString &name, const QString &entry)
    {
        QListView *list = homePage()->sidebar()->listView();
        const QModelIndexList found = list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, name);
        QVERIFY(!found.isEmpty());
        // The row is reached with a real window click, and the menu it opens is then awaited in
        // chooseInMenu().
        rightClickRow(list, found.first().row());
        QVERIFY2(chooseInMenu(entry), qPrintable(entry));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // mpv's null output lets playback run on machines without a sound device. The variable is
        // set before the player is created further down.
        qputenv("LUMORA_MPV_AO", "null");
        // libmpv refuses to start unless LC_NUMERIC is "C", and QApplication may have taken the
        // locale of the environment by now.
        std::setlocale(LC_NUMERIC, "C");
        QVERIFY(m_session.start());
        // The part of the name before the dot becomes the title, so "Beta.mp3" is tagged "Beta".
        // The files must be in the cloud before a window lists them.
        for (const QString &name : s_names)
            QVERIFY(!m_session.addTone(name, name.section(u'.', 0, 0), QStringLiteral("Artist"), 20).isEmpty());
        QVERIFY(!m_session.signIn().isEmpty());
        QVERIFY(m_session.linkDrive());
        // One player serves the whole run, while windows come and go with each test.
        auto *player = framework::registry().put(new PlayService, QString(), true);
        QVERIFY(player->init());
    }

    void init()
    {
        m_toasts.texts.clear();
        // Memberships go before the songs and playlists they refer to. The trigger is dropped as
        // well because failedWritesShowTheErrorAndWriteNothing() leaves it behind, and it would
        // block later inserts. All this happens while no window is open, so none starts with old
        // rows.
        execOnLibrary({QStringLiteral("DELETE FROM songCollection"), QStringLiteral("DELETE FROM song"),
                       QStringLiteral("DELETE FROM collection"), QStringLiteral("DROP TRIGGER IF EXISTS refuse")});
        openWindow();
    }

    // Qt Test calls this after a failed test too, so the next init() never finds an old window.
    void cleanup() { closeWindow(); }

    void playBarSheetAddsAndRemovesMemberships()
    {
        createPlaylist(QStringLiteral("通勤"));
        createPlaylist(QStringLiteral("夜跑"));
        const QString songId = playFirstSong();
        QVERIFY(!songId.isEmpty());
        // The ids are read once here, so the comparisons below do not depend on names.
        const qint64 commute = playlistId(QStringLiteral("通勤"));
        const qint64 run = playlistId(QStringLiteral("夜跑"));

        SongRelationCollection *opened = openPlayBarSheet();
        QVERIFY(opened);
        QVERIFY(tickedNames(opened).isEmpty());
        tick(opened, QStringLiteral("通勤"));
        tick(opened, QStringLiteral("夜跑"));
        QVERIFY(SongDbOperator::getSongRelationCollectionFromDb(songId).isEmpty()); // nothing until it closes
        closeSheetWithEscape();
        // The memberships are expected in the order 通勤, 夜跑, the order in which the playlists were
        // created and ticked.
        QTRY_COMPARE(SongDbOperator::getSongRelationCollectionFromDb(songId), (QList<qint64>{commute, run}));
        QVERIFY(m_toasts.texts.contains(QStringLiteral("操作成功")));

        opened = openPlayBarSheet();
        QVERIFY(opened);
        // The second opening has to show what was stored, not ticks left over from the first.
        QCOMPARE(tickedNames(opened), (QStringList{QStringLiteral("通勤"), QStringLiteral("夜跑")}));
        tick(opened, QStringLiteral("通勤"));
        // The same button closes the sheet it opened.
        QVERIFY(lumora::test::press(QStringLiteral("添加到歌单")));
        QTRY_VERIFY(!sheet());
        // Compared without waiting: once the sheet is gone, the removal must already be in the
        // database.
        QCOMPARE(SongDbOperator::getSongRelationCollectionFromDb(songId), QList<qint64>{run});
        // One membership is left, so the song's own row has to stay.
        QVERIFY(SongDbOperator::getSongBySongIdFromDb(songId).has_value());

        // Opened and closed untouched: nothing written, no toast.
        m_toasts.texts.clear();
        QVERIFY(openPlayBarSheet());
        closeSheetWithEscape();
        // The wait comes before the check for a missing toast, which would prove nothing while the
        // sheet was still closing.
        QTRY_VERIFY(!sheet());
        QVERIFY(!m_toasts.texts.contains(QStringLiteral("操作成功")));

        // Unticking the last playlist removes the song's row too.
        opened = openPlayBarSheet();
        QVERIFY(opened);
        tick(opened, QStringLiteral("夜跑"));
        closeSheetWithEscape();
        // The song belonged to two playlists, then to 夜跑 alone, and now to none, so nothing refers
        // to its row any more.
        QTRY_VERIFY(!SongDbOperator::getSongBySongIdFromDb(songId).has_value());
    }

    void playlistCreatedFromTheSheetOnTopOfTheQueueSheet()
    {
        const QString songId = playFirstSong();
        QVERIFY(!songId.isEmpty());
        QVERIFY(lumora::test::press(QStringLiteral("播放列表")));
        QTRY_VERIFY(host()->isOpen());
        // Remembered so that the end of the test can tell that this very sheet comes back on top,
        // and not a new one of the same kind.
        QWidget *beneath = host()->topSheet();
        SongRelationCollection *opened = openPlayBarSheet();
        QVERIFY(opened);

        QPushButton *create = nullptr;
        // Searches inside the sheet only, because the sidebar has a button with the same
        // accessible name.
        for (QPushButton *button : opened->findChildren<QPushButton *>())
            create = button->accessibleName() == QStringLiteral("新建歌单") ? button : create;
        QVERIFY(create);
        click(create, create->rect().center());
        typeNameAndConfirm(QStringLiteral("新的"), Confirm::Enter);
        // The toast is awaited before ticking: tick() waits for some row to exist, not for the row
        // of the new playlist.
        QTRY_VERIFY(m_toasts.texts.contains(QStringLiteral("添加成功")));
        tick(opened, QStringLiteral("新的"));
        closeSheetWithEscape();
        QTRY_COMPARE(SongDbOperator::getSongRelationCollectionFromDb(songId),
                     QList<qint64>{playlistId(QStringLiteral("新的"))});
        // The queue sheet beneath is on top again; Escape closes it too.
        QTRY_COMPARE(host()->topSheet(), beneath);
        closeSheetWithEscape();
        QTRY_VERIFY(!host()->isOpen());
    }

    void batchOfThreeSongsJoinsAPlaylist()
    {
        createPlaylist(QStringLiteral("精选"));
        createPlaylist(QStringLiteral("另一个"));
        AllSongPage *page = openLibrary();
        QVERIFY(page);
        AllSongListView *view = page->listView();
        const QPoint first = view->visualRect(view->model()->index(0, 0)).center();
        // Press without release: batch mode starts while the button is held down. The release
        // comes only after the mode is on, since an earlier one would make this an ordinary click.
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, first);
        QTRY_VERIFY(page->controller()->isBatchMode());
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, first);
        // All three rows are clicked, the pressed one included. Had the long press selected row 0
        // already, this click would take it out again and the button would show 2 instead of 3.
        for (int row : {0, 1, 2})
            clickRow(view, row);
        QCOMPARE(page->topBar()->selectionButton()->text(), QStringLiteral("添加到歌单(已选择3首)"));
        click(page->topBar()->selectionButton(), page->topBar()->selectionButton()->rect().center());
        SongRelationCollection *opened = nullptr;
        QTRY_VERIFY((opened = sheet()));
        tick(opened, QStringLiteral("精选"));
        closeSheetWithEscape();

        const qint64 chosen = playlistId(QStringLiteral("精选"));
        QTRY_COMPARE(SongCollectionDbOperator::getSongIdListOfCollection(chosen).size(), 3);
        // The second playlist exists so that a batch written to every playlist would be noticed.
        QVERIFY(SongCollectionDbOperator::getSongIdListOfCollection(playlistId(QStringLiteral("另一个"))).isEmpty());
        // Songs get a row in the database only when they join a playlist, so the fourth file has
        // none.
        QCOMPARE(SongDbOperator::getAllSongId().size(), 3);
        // Batch mode must end by itself once the write is done, with no click on a cancel button.
        QTRY_VERIFY(!page->controller()->isBatchMode());
        QVERIFY(m_toasts.texts.contains(QStringLiteral("添加完成")));
    }

    void playlistPageSortsPlaysAndKeepsItsOrder()
    {
        createPlaylist(QStringLiteral("全部"));
        AllSongPage *library = openLibrary();
        QVERIFY(library);
        AllSongListView *view = library->listView();
        const QPoint first = view->visualRect(view->model()->index(0, 0)).center();
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, first);
        QTRY_VERIFY(library->controller()->isBatchMode());
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, first);
        for (int row = 0; row < s_names.size(); ++row)
            clickRow(view, row);
        // Taken from the controller's selection instead of assumed from the clicks, since this is
        // the sequence in which the songs are handed over for adding.
        QStringList addOrder;
        for (const Song &song : library->controller()->selectedSongs())
            addOrder.append(song.songName);
        click(library->topBar()->selectionButton(), library->topBar()->selectionButton()->rect().center());
        SongRelationCollection *opened = nullptr;
        QTRY_VERIFY((opened = sheet()));
        tick(opened, QStringLiteral("全部"));
        closeSheetWithEscape();
        QTRY_VERIFY(m_toasts.texts.contains(QStringLiteral("添加完成")));

        SongListPage *page = openPlaylistFromSidebar(QStringLiteral("全部"));
        QVERIFY(page);
        const QStringList reversed(addOrder.crbegin(), addOrder.crend());
        // Pinyin keys: 阿甘 reads "A GAN", before "Beta"; lower-case names after every upper-case one.
        const QStringList byName{QStringLiteral("阿甘.mp3"), QStringLiteral("Beta.mp3"), QStringLiteral("Zed.mp3"),
                                 QStringLiteral("alpha.mp3")};
        // Type 2 expects the order of adding, 3 its reverse, 4 the order by name and 5 its
        // reverse. Type 5 comes last on purpose: the rest of the test expects Z-A to be in force.
        const QList<QPair<int, QStringList>> orders{{2, addOrder}, {3, reversed}, {4, byName},
                                                     {5, QStringList(byName.crbegin(), byName.crend())}};
        for (const auto &[type, expected] : orders) {
            // The menu is opened anew in each round, and the entry checked in it is the order
            // chosen in the round before.
            click(page->header()->sortButton(), page->header()->sortButton()->rect().center());
            // A screen reader hears which order is in force.
            QAccessibleInterface *current = lumora::test::waitForShown(
                QAccessible::MenuItem, SongListController::sortLabel(page->controller()->sortType()));
            QVERIFY(current && current->state().checked);
            QVERIFY(chooseInMenu(SongListController::sortLabel(type)));
            QTRY_COMPARE(shownNames(page), expected);
            // The choice must be saved straight away, not when the page or the window closes.
            QCOMPARE(Settings::sortTypeOfSongList.get(), type);
        }

        QVERIFY(lumora::test::press(QStringLiteral("开始播放")));
        QCOMPARE(m_playUtil->playMode(), 1);
        // The queue is read as names so that it can be compared directly with the list on the
        // page.
        const auto queued = [this] {
            QStringList names;
            for (const PlayUtil::Entry &entry : m_playUtil->currentPlayList())
                names.append(entry.value(QStringLiteral("songName")).toString());
            return names;
        };
        // The queue must follow the order shown, here Z-A, and not the order in which the songs
        // were added.
        QTRY_COMPARE_WITH_TIMEOUT(queued(), shownNames(page), 15000);
        QCOMPARE(m_playUtil->currentPlayIndex(), 0);
        QTRY_COMPARE(m_playUtil->currentSongId(), page->controller()->songsOfCollection().first().songId);

        // Another run of the window shows the stored order.
        closeWindow();
        openWindow();
        // The old page died with its window, so the pointer is set anew before it is used again.
        page = openPlaylistFromSidebar(QStringLiteral("全部"));
        QVERIFY(page);
        QCOMPARE(shownNames(page), QStringList(byName.crbegin(), byName.crend()));
        QCOMPARE(page->header()->sortButton()->accessibleName(), QStringLiteral("排序：按名称排序(Z-A)"));

        // The search narrows the list; closing it brings every song back.
        lumora::test::press(QStringLiteral("搜索"));
        // The field has to take the focus without a click, so that the user can type at once.
        QTRY_VERIFY(page->header()->searchField()->hasFocus());
        typeText(page->header()->searchField(), QStringLiteral("甘"));
        // Only one of the four names contains 甘, and not at its start, so the search must look
        // inside the names.
        QTRY_COMPARE(shownNames(page), QStringList{QStringLiteral("阿甘.mp3")});
        lumora::test::press(QStringLiteral("关闭搜索"));
        QTRY_COMPARE(shownNames(page).size(), s_names.size());
    }

    void removingTheShownPlaylistsSongUpdatesThePage()
    {
        const QString songId = playFirstSongInto(QStringLiteral("单曲"));
        QVERIFY(!songId.isEmpty());

        SongListPage *page = openPlaylistFromSidebar(QStringLiteral("单曲"));
        QVERIFY(page);
        QCOMPARE(page->controller()->songsOfCollection().size(), 1);
        // The row menu's "添加到歌单" opens the sheet for that row's song.
        rightClickRow(page->listView(), 0);
        QVERIFY(chooseInMenu(QStringLiteral("添加到歌单")));
        SongRelationCollection *opened = nullptr;
        QTRY_VERIFY((opened = sheet()));
        // This sheet was opened from a row menu and not through openPlayBarSheet(), so the loading
        // of its ticks is awaited here.
        QTRY_COMPARE(tickedNames(opened), QStringList{QStringLiteral("单曲")});
        tick(opened, QStringLiteral("单曲"));
        closeSheetWithEscape();
        // The page was open all the time and must lose the song without being opened again.
        QTRY_VERIFY(page->controller()->songsOfCollection().isEmpty());
        QTRY_VERIFY(page->findChild<QLabel *>() && lumora::test::visibleButton(QStringLiteral("开始播放")));
    }

    void renameAndDeleteFromTheSidebar()
    {
        createPlaylist(QStringLiteral("旧名"));
        createPlaylist(QStringLiteral("别的"));
        const QString songId = playFirstSong();
        QVERIFY(!songId.isEmpty());
        SongRelationCollection *opened = openPlayBarSheet();
        QVERIFY(opened);
        tick(opened, QStringLiteral("旧名"));
        closeSheetWithEscape();
        QTRY_COMPARE(SongDbOperator::getSongRelationCollectionFromDb(songId).size(), 1);
        // Kept from before the renaming, so that the row can be looked up by id whatever its name
        // is by then.
        const qint64 id = playlistId(QStringLiteral("旧名"));

        // Creating and renaming share one rule: a blank name is refused and keeps the dialog and
        // the stored name (a name another playlist has is allowed, below).
        const QString blank = QStringLiteral("请输入歌单名称");
        // Creating is tried first, then renaming. The toasts are not cleared in between, so the
        // refusal is counted once in the first round and twice in the second.
        for (const bool rename : {false, true}) {
            if (rename) {
                sidebarMenu(QStringLiteral("旧名"), QStringLiteral("修改名称"));
                typeNameAndConfirm(QStringLiteral(" "));
            } else {
                createPlaylist(QStringLiteral(" "));
            }
            QTRY_COMPARE(m_toasts.texts.count(blank), rename ? 2 : 1);
            auto *dialog = lumora::test::topLevel<CreateCollectionDialog>();
            // The refused dialog has to be open still. It is cancelled and its end awaited,
            // because the next round would otherwise type into this old one.
            QVERIFY(dialog);
            click(dialog->cancelButton(), dialog->cancelButton()->rect().center());
            QTRY_VERIFY(!lumora::test::topLevel<CreateCollectionDialog>());
        }
        // Still the two playlists from the start: neither refused attempt added one.
        QCOMPARE(CollectionDbOperator::getCollectionListFromDb().size(), 2);
        QCOMPARE(CollectionDbOperator::getCollectionByIdFromDb(id).value(QStringLiteral("collectionName")).toString(),
                 QStringLiteral("旧名"));

        sidebarMenu(QStringLiteral("旧名"), QStringLiteral("修改名称"));
        typeNameAndConfirm(QStringLiteral("新名"), Confirm::Enter);
        QTRY_VERIFY(m_toasts.texts.contains(QStringLiteral("修改成功")));
        // The new name must show in the first row, so renaming does not move the playlist to the
        // end.
        QCOMPARE(homePage()->sidebar()->listView()->model()->index(0, 0).data().toString(), QStringLiteral("新名"));

        // Deleting the playlist the queue came from leaves the queue playing.
        SongListPage *page = openPlaylistFromSidebar(QStringLiteral("新名"));
        QVERIFY(page);
        QVERIFY(lumora::test::press(QStringLiteral("开始播放")));
        // The queue has to be filled from this playlist before deleting it, or the checks on the
        // surviving queue would mean nothing.
        QTRY_COMPARE_WITH_TIMEOUT(m_playUtil->currentPlayList().size(), 1, 15000);
        sidebarMenu(QStringLiteral("新名"), QStringLiteral("删除歌单"));
        AppDialog *confirm = nullptr;
        QTRY_VERIFY((confirm = lumora::test::topLevel<AppDialog>()));
        click(confirm->confirmButton(), confirm->confirmButton()->rect().center());
        QTRY_VERIFY(m_toasts.texts.contains(QStringLiteral("删除成功")));
        QCOMPARE(homePage()->sidebar()->listView()->model()->rowCount(), 1);
        // The song was in this playlist alone, so its row goes with it. The queue checked next
        // must therefore not depend on the database.
        QVERIFY(!SongDbOperator::getSongBySongIdFromDb(songId).has_value());
        QCOMPARE(m_playUtil->currentPlayList().size(), 1);
        QCOMPARE(m_playUtil->currentSongId(), songId);

        // A name another playlist has, when creating and when renaming.
        createPlaylist(QStringLiteral("别的"));
        // Two playlists are now called 别的: the one from the start and the new one. The sidebar
        // helper takes the first of them.
        QTRY_COMPARE(homePage()->sidebar()->listView()->model()->rowCount(), 2);
        sidebarMenu(QStringLiteral("别的"), QStringLiteral("修改名称"));
        typeNameAndConfirm(QStringLiteral("别的"));
        // Two in all: one from the change to 新名 and one from this one, which keeps the name as it
        // was.
        QTRY_COMPARE(m_toasts.texts.count(QStringLiteral("修改成功")), 2);
        QTRY_VERIFY(!lumora::test::topLevel<CreateCollectionDialog>());
    }

    void gridOpensAndPlaysPlaylists()
    {
        // The grid is the page a fresh window starts with inside the home page, so no click is
        // needed to reach it.
        auto *grid = qobject_cast<IndexPage *>(nested()->currentPage());
        QVERIFY(grid);
        QVERIFY(grid->emptyLine()->isVisible());
        createPlaylist(QStringLiteral("格子"));
        // The grid replaces the empty line without leaving the page.
        QTRY_VERIFY(grid->grid()->isVisible());
        QCOMPARE(grid->grid()->model()->index(0, 0).data().toString(), QStringLiteral("格子"));
        clickRow(grid->grid(), 0);
        QTRY_VERIFY(qobject_cast<SongListPage *>(nested()->currentPage()));
        // An empty playlist has nothing to play.
        QVERIFY(lumora::test::press(QStringLiteral("首页")));
        // The pointer is fetched again, since the grid page from before the visit to the playlist
        // need not be the one shown now.
        QTRY_VERIFY((grid = qobject_cast<IndexPage *>(nested()->currentPage())));
        // The keyboard way: Home makes the first tile current, Space plays it.
        QTest::keyClick(grid->grid(), Qt::Key_Home);
        // Space acts on the current tile, so the test waits until Home has made one current.
        QTRY_COMPARE(grid->grid()->currentIndex().row(), 0);
        QTest::keyClick(grid->grid(), Qt::Key_Space);
        QTRY_VERIFY(m_toasts.texts.contains(QStringLiteral("歌单无歌曲")));
    }

    // A click on the play button of a tile (over its cover) plays that playlist as the queue.
    void gridTilePlayButtonPlaysThePlaylist()
    {
        createPlaylist(QStringLiteral("格子"));
        AllSongPage *library = openLibrary();
        QVERIFY(library);
        QList<Song> songs;
        // At most three items are taken, which leaves at least one of the four songs out of the
        // playlist; the queue can then be told from the whole library.
        for (const DriveListItem &item : library->controller()->driveList().mid(0, 3))
            songs.append(AllSongController::songOf(item));
        const qint64 id = playlistId(QStringLiteral("格子"));
        QList<SongCollection> memberships;
        for (const Song &song : songs)
            memberships.append({song.songId, id});
        // Written straight to the database, because this test is about playing and the way through
        // the sheet is covered elsewhere.
        SongCollectionDbOperator::batchInsertSongAndSongCollection(songs, memberships);

        QVERIFY(lumora::test::press(QStringLiteral("首页")));
        IndexPage *index = nullptr;
        // Both conditions are polled together: the page has to be the grid again and has to have
        // its tiles laid out before their rectangles are of use.
        QTRY_VERIFY((index = qobject_cast<IndexPage *>(nested()->currentPage())) && index->grid()->isVisible());
        QListView *grid = index->grid();
        const QRect tile = grid->visualRect(grid->model()->index(0, 0));
        // The delegate itself says where the button of a tile lies, so the test follows when the
        // layout changes.
        const QPoint play = CollectionTileDelegate::playButton(tile).center();
        // The pointer is moved over the button first, as a user's would be, and then clicked
        // through the window.
        QTest::mouseMove(grid->viewport(), play);
        QTest::mouseClick(grid->window()->windowHandle(), Qt::LeftButton, {}, lumora::test::inWindow(grid->viewport(), play));

        const auto queued = [this] {
            QStringList ids;
            for (const PlayUtil::Entry &entry : m_playUtil->currentPlayList())
                ids.append(entry.value(QStringLiteral("songId")).toString());
            return ids;
        };
        QTRY_COMPARE_WITH_TIMEOUT(queued().size(), songs.size(), 15000);
        const QStringList queue = queued();
        QStringList added;
        for (const Song &song : songs)
            added.append(song.songId);
        // Sorted copies are compared because this test checks which songs are queued, not their
        // order; the current song is still checked against the unsorted queue.
        QStringList sorted = queue;
        sorted.sort();
        added.sort();
        QCOMPARE(sorted, added);
        QTRY_COMPARE_WITH_TIMEOUT(m_playUtil->currentSongId(), queue.first(), 15000);
        // Goes further than the other tests: the song must actually play, which takes longer than
        // becoming the current one.
        QTRY_VERIFY_WITH_TIMEOUT(m_playUtil->isPlaying(), 20000);
        // Still the grid: the click played, it did not open the playlist.
        QVERIFY(qobject_cast<IndexPage *>(nested()->currentPage()));
    }

    void favouritesChosenThenToggled()
    {
        createPlaylist(QStringLiteral("我喜欢"));
        const QString songId = playFirstSong();
        QVERIFY(!songId.isEmpty());
        const qint64 id = playlistId(QStringLiteral("我喜欢"));
        // The detail page's heart: with no favourites playlist the choice panel opens first.
        QWidget *page = homePage();
        CollectionSheets::showAddSongToFavourites(collections(), page, m_playUtil->currentSong());
        // Not awaited: the panel has to be there as soon as the call returns.
        OverlayPanel *panel = page->findChild<OverlayPanel *>();
        QVERIFY(panel);
        QListView *choices = panel->findChild<CollectionTickList *>()->listView();
        clickRow(choices, 0);
        QTRY_COMPARE(choices->model()->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QTest::keyClick(choices, Qt::Key_Escape);
        // Closing the panel is what stores the choice, as with the other sheets.
        QTRY_COMPARE(CollectionDbOperator::getFavoriteCollectionFromDb()->id, std::optional<qint64>(id));
        // The first call only chose the playlist; the song itself must not have been added by it.
        QVERIFY(SongDbOperator::getSongRelationCollectionFromDb(songId).isEmpty());

        // With favourites now chosen the same call toggles: this one adds the song and the next
        // one removes it.
        CollectionSheets::showAddSongToFavourites(collections(), page, m_playUtil->currentSong());
        QTRY_VERIFY(m_playUtil->isFavorite());
        QVERIFY(SongCollectionDbOperator::judgeSongIsFavorite(songId, id));
        CollectionSheets::showAddSongToFavourites(collections(), page, m_playUtil->currentSong());
        QTRY_VERIFY(!m_playUtil->isFavorite());
        // Favourites was the song's only playlist, so removing it there removes its row as well.
        QVERIFY(!SongDbOperator::getSongBySongIdFromDb(songId).has_value());
    }

    void failedWritesShowTheErrorAndWriteNothing()
    {
        createPlaylist(QStringLiteral("甲"));
        createPlaylist(QStringLiteral("乙"));
        const QString songId = playFirstSong();
        QVERIFY(!songId.isEmpty());
        // The first trigger refuses only memberships in 乙, so the insert for 甲 succeeds and then
        // has to be undone with the other. The second refuses every new playlist; both are created
        // after 甲 and 乙 exist.
        execOnLibrary({QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON songCollection WHEN "
                                      "new.collectionId = (SELECT id FROM collection WHERE collectionName = '乙') "
                                      "BEGIN SELECT RAISE(ABORT, 'disk refused'); END"),
                       QStringLiteral("CREATE TRIGGER refuseCollection BEFORE INSERT ON collection "
                                      "BEGIN SELECT RAISE(ABORT, 'disk refused'); END")});
        m_toasts.texts.clear();
        createPlaylist(QStringLiteral("丙"));
        // The database's own message has to reach the user, wherever it stands in the toast.
        QTRY_VERIFY(std::any_of(m_toasts.texts.cbegin(), m_toasts.texts.cend(),
                                [](const QString &text) { return text.contains(QStringLiteral("disk refused")); }));
        QVERIFY(!m_toasts.texts.contains(QStringLiteral("添加成功")));
        QCOMPARE(playlistId(QStringLiteral("丙")), 0);
        auto *dialog = lumora::test::topLevel<CreateCollectionDialog>();
        QVERIFY(dialog); // stays open for another try
        click(dialog->cancelButton(), dialog->cancelButton()->rect().center());

        // Cleared so that a toast seen below can only come from the membership write.
        m_toasts.texts.clear();
        SongRelationCollection *opened = openPlayBarSheet();
        QVERIFY(opened);
        tick(opened, QStringLiteral("甲"));
        // The refused playlist is ticked together with one that would be accepted, which shows
        // whether a half-finished write is left behind.
        tick(opened, QStringLiteral("乙"));
        closeSheetWithEscape();
        QTRY_VERIFY(!m_toasts.texts.isEmpty());
        QVERIFY(!m_toasts.texts.contains(QStringLiteral("操作成功")));
        // One transaction: neither the song row nor the membership of 甲 stayed.
        QVERIFY(SongDbOperator::getSongRelationCollectionFromDb(songId).isEmpty());
        QVERIFY(!SongDbOperator::getSongBySongIdFromDb(songId).has_value());
        // Only this trigger is dropped here; init() removes the other one before the next test.
        execOnLibrary({QStringLiteral("DROP TRIGGER refuseCollection")});
    }

    // The membership answer for song A arriving after the sheet was reopened for song B never
    // ticks B's boxes.
    void staleMembershipAnswerIsDropped()
    {
        createPlaylist(QStringLiteral("A的歌单"));
        const QString songA = playFirstSong();
        QVERIFY(!songA.isEmpty());
        SongRelationCollection *opened = openPlayBarSheet();
        QVERIFY(opened);
        tick(opened, QStringLiteral("A的歌单"));
        closeSheetWithEscape();
        // Song A now has a membership, so its answer is a list with one id while that of song B is
        // empty. Without this difference a late answer could not be recognised.
        QTRY_COMPARE(SongDbOperator::getSongRelationCollectionFromDb(songA).size(), 1);
        QTRY_VERIFY(!sheet());

        // Hold the worker connections back so A's answer waits, reopen the sheet for B meanwhile,
        // then let go.
        auto hold = std::make_unique<DbUtil::WorkerHold>();
        // Collects the ticks each time a change is reported with no load pending, which is to say
        // each answer that was accepted.
        QList<QList<qint64>> seen;
        connect(collections()->membership(), &CollectionMembership::relationChanged, this, [&seen] {
            if (!collections()->membership()->isRelationLoading())
                seen.append(collections()->membership()->tickedCollectionIds());
        });
        QVERIFY(lumora::test::press(QStringLiteral("添加到歌单")));
        QTRY_VERIFY(sheet());
        closeSheetWithEscape();
        QTRY_VERIFY(!sheet());
        // Proves that the request for A is really outstanding; had it been answered already, the
        // test would pass without testing anything.
        QVERIFY(collections()->membership()->isRelationLoading());
        // Song B from its library row's menu.
        auto *library = qobject_cast<AllSongPage *>(nested()->currentPage());
        QVERIFY(library);
        // Song A is in row 0, so row 1 is a different song with no memberships.
        rightClickRow(library->listView(), 1);
        QVERIFY(chooseInMenu(QStringLiteral("添加到歌单")));
        QTRY_VERIFY(sheet());
        hold.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!collections()->membership()->isRelationLoading(), 15000);
        // Gives an answer that comes late, after loading has ended, the time to do its harm before
        // the check.
        QTest::qWait(300);
        // Exactly one accepted answer, and that one empty. An answer for A let through would show
        // up as a second entry or as a list holding its playlist's id.
        QCOMPARE(seen, QList<QList<qint64>>{QList<qint64>{}});
        QVERIFY(tickedNames(sheet()).isEmpty());
        closeSheetWithEscape();
        // The lambda refers to the local `seen`, while the connection is tied to the test object,
        // which outlives this slot; left connected, it would write to a dead variable.
        disconnect(collections()->membership(), &CollectionMembership::relationChanged, this, nullptr);
    }

    // Memberships that cannot be read leave the sheet with the error and "重试", which reads them
    // again; nothing is written when such a sheet closes.
    void membershipLoadErrorOffersARetry()
    {
        createPlaylist(QStringLiteral("甲"));
        const QString songId = playFirstSong();
        QVERIFY(!songId.isEmpty());
        // With the table under another name the query for memberships fails, while the playlists
        // themselves can still be read.
        execOnLibrary({QStringLiteral("ALTER TABLE songCollection RENAME TO hiddenMemberships")});
        SongRelationCollection *opened = openPlayBarSheet();
        QVERIFY(opened);
        // Asks for a visible label, since a hidden one may keep its text after a retry that
        // worked.
        const auto errorShown = [opened] {
            for (QLabel *label : opened->findChildren<QLabel *>()) {
                if (label->isVisible() && label->text().startsWith(QStringLiteral("歌单读取失败")))
                    return true;
            }
            return false;
        };
        QTRY_VERIFY(errorShown());
        // No playlist is offered while the memberships are unknown, so the user cannot tick on a
        // false basis.
        QCOMPARE(opened->tickList()->listView()->model()->rowCount(), 0);

        execOnLibrary({QStringLiteral("ALTER TABLE hiddenMemberships RENAME TO songCollection")});
        QVERIFY(lumora::test::press(QStringLiteral("重试")));
        // The error has to go and the one playlist to appear in the same sheet, without closing
        // it.
        QTRY_VERIFY(!errorShown() && opened->tickList()->listView()->model()->rowCount() == 1);
        // A sheet that has recovered must save like any other.
        tick(opened, QStringLiteral("甲"));
        closeSheetWithEscape();
        QTRY_COMPARE(SongDbOperator::getSongRelationCollectionFromDb(songId).size(), 1);
    }

    // A playlist row's cover: the cached picture, decoded after the first paint rather than in
    // it; the placeholder when no cover is cached or the cached file is no picture.
    void playlistRowsShowCachedCovers()
    {
        AllSongPage *library = openLibrary();
        QVERIFY(library);
        createPlaylist(QStringLiteral("封面"));
        const qint64 id = playlistId(QStringLiteral("封面"));
        QStringList ids;
        for (const DriveListItem &item : library->controller()->driveList()) {
            // The listing may hold folders, which cannot be songs of a playlist.
            if (!item.isFile)
                continue;
            const Song song = AllSongController::songOf(item);
            // The song and its membership are inserted directly, since the way through the sheet
            // is not what this test is about.
            SongDbOperator::insert(song.toRowValues());
            SongCollectionDbOperator::insertSongRelationCollectionFromDb(song.songId, id);
            ids.append(song.songId);
        }
        QCOMPARE(ids.size(), s_names.size());
        // Three cases side by side: the first song gets a real picture, the second a file that is
        // no picture, and the third, ids.at(2), nothing in the cache.
        const QString withCover = ids.at(0);
        const QString broken = ids.at(1);
        QTemporaryDir files;
        QFile picture(files.filePath(QStringLiteral("cover.png")));
        QVERIFY(picture.open(QIODevice::WriteOnly) && picture.write(lumora::fixtures::coverPng()) > 0);
        picture.close();
        QFile notAPicture(files.filePath(QStringLiteral("broken.png")));
        QVERIFY(notAPicture.open(QIODevice::WriteOnly) && notAPicture.write("not a picture") > 0);
        notAPicture.close();
        DownloadCache *cache = m_playUtil->imgCacheManager();
        // The cache is filled through its normal download path with a local file as source, under
        // the song's id, which is the key the covers are looked up by later.
        QVERIFY(!QCoro::waitFor(cache->downloadFile(QUrl::fromLocalFile(picture.fileName()), withCover)).isEmpty());
        QVERIFY(!QCoro::waitFor(cache->downloadFile(QUrl::fromLocalFile(notAPicture.fileName()), broken)).isEmpty());

        // Painting starts the decode on the thread pool: with every pool thread held (and no
        // event handled meanwhile) the cover is still loading; once they are free it shows.
        QSemaphore held;
        QThreadPool *pool = QThreadPool::globalInstance();
        // One blocking task for each thread the pool may use; with one fewer, a free thread could
        // decode the cover too early.
        const int threads = pool->maxThreadCount();
        for (int i = 0; i < threads; ++i)
            pool->start([&held] { held.acquire(); });
        ShowSongImg covers(cache, 25);
        QImage canvas(50, 50, QImage::Format_ARGB32);
        QPainter painter(&canvas);
        covers.paint(&painter, canvas.rect(), withCover);
        // The state is stored and compared only after the release. A failed comparison returns
        // from the test at once, and the pool threads would then be left waiting on a semaphore
        // that no longer exists.
        const SongCoverStore::State whileHeld = covers.state(withCover);
        held.release(threads);
        QCOMPARE(whileHeld, SongCoverStore::State::Loading);
        // The finished picture is taken over while events are handled, which this polling does.
        QTRY_COMPARE(covers.state(withCover), SongCoverStore::State::Picture);

        // The rows as painted: the picture's colour on the left edge of the cover, or the tint.
        SongListPage *page = openPlaylistFromSidebar(QStringLiteral("封面"));
        QVERIFY(page);
        QAbstractItemView *view = page->listView();
        const auto coverPixel = [page, view](const QString &songId) {
            const QList<Song> &songs = page->controller()->songsOfCollection();
            // The row is searched by id, because the playlist page may show the songs in another
            // order than `ids`.
            const auto at = std::find_if(songs.cbegin(), songs.cend(), [&](const Song &s) { return s.songId == songId; });
            const QRect row = view->visualRect(view->model()->index(int(at - songs.cbegin()), 0));
            // Two pixels inside the name column, at half the height of the row: within the cover,
            // near its left edge.
            const QPoint edge(AllSongColumns::of(row, false).name.left() + 2, row.center().y());
            return view->viewport()->grab().toImage().pixelColor(edge);
        };
        const auto near = [](const QColor &a, const QColor &b) {
            // Adds up the differences of the three channels, so slight changes from scaling are
            // tolerated. Against (88, 94, 170) a pixel of (90, 90, 165) differs by 2 + 4 + 5 = 11
            // and counts as near.
            return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) < 30;
        };
        const QColor pictureColour(0x58, 0x5e, 0xaa);
        // The page has a cover store of its own, separate from the local `covers` above, and it
        // has to load the pictures again.
        ShowSongImg *shown = static_cast<SongListModel *>(view->model())->covers();
        // Awaited first, because a cover still loading would also lack the picture's colour and
        // let the last check pass too soon.
        for (const QString &songId : {broken, ids.at(2)})
            QTRY_COMPARE(shown->state(songId), SongCoverStore::State::NoCover);
        QTRY_VERIFY(near(coverPixel(withCover), pictureColour));
        for (const QString &songId : {broken, ids.at(2)})
            QVERIFY(!near(coverPixel(songId), pictureColour));
    }

    // Deleting a song from a playlist page through its row menu: the header's count and the
    // sidebar's count follow at once.
    void deletedSongLeavesThePlaylistCounts()
    {
        QVERIFY(!playFirstSongInto(QStringLiteral("计数")).isEmpty());
        QListView *sidebar = homePage()->sidebar()->listView();
        const auto sidebarCount = [sidebar] {
            // The subtitle starts with the number followed by 首; the part before that character is
            // the count alone, so "1首" gives "1".
            return sidebar->model()->index(0, 0).data(CollectionListModel::SubtitleRole).toString().section(u'首', 0, 0);
        };
        // Ticking a playlist updates its count at once, without the sidebar's refresh.
        QTRY_COMPARE(sidebarCount(), QStringLiteral("1"));
        SongListPage *page = openPlaylistFromSidebar(QStringLiteral("计数"));
        QVERIFY(page);
        auto *count = page->header()->findChild<QLabel *>(QStringLiteral("songCount"));
        // The header must agree with the sidebar before the deletion, so that the change below
        // starts from known values.
        QCOMPARE(count->text(), QStringLiteral("当前共1首音乐"));

        rightClickRow(page->listView(), 0);
        QVERIFY(chooseInMenu(QStringLiteral("删除歌曲")));
        SongDeleteDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = lumora::test::shown<SongDeleteDialog>()));
        click(dialog->confirmButton(), dialog->confirmButton()->rect().center());
        // The deletion reaches the cloud as well, so it gets more time than the default wait.
        QTRY_VERIFY_WITH_TIMEOUT(m_toasts.texts.contains(QStringLiteral("删除成功")), 15000);
        // Neither count is awaited: by the time the success toast is there, the header and the
        // sidebar must both show 0.
        QCOMPARE(count->text(), QStringLiteral("当前共0首音乐"));
        QCOMPARE(sidebarCount(), QStringLiteral("0"));
    }
};

// As this class too is declared in a .cpp file, its generated code is included right after it.
LUMORA_TEST_MAIN(PlaylistsTest)
#include "tst_playlists.moc"
