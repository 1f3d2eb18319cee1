#include "cloud_session.h"
#include "library_navigator.h"
#include "test_main.h"
#include "visible_widgets.h"
#include "window_mouse.h"

#include "components/search_field.h"
#include "framework/registry.h"
#include "framework/ui/navigator.h"
#include "pages/allSong/all_song_controller.h"
#include "pages/allSong/all_song_list_view.h"
#include "pages/allSong/all_song_page.h"
#include "pages/allSong/all_song_top_bar.h"
#include "platform/settings.h"
#include "service/play_service.h"
#include "utils/drive_index/drive_walker.h"
#include "utils/drive_index/library_index.h"
#include "utils/play_util.h"

#include <QInputMethodEvent>
#include <QLabel>
#include <QSignalSpy>

#include <clocale>

using lumora::test::CloudSession;

namespace {
constexpr int WalkTimeoutMs = 120000;
}

// The library page over the local index of the drive: the first walk's progress line, rows from
// the index, "刷新" listing only changed folders, search as you type over the whole library, and
// the library shown with the drive stopped.
class LibraryIndexPageTest : public QObject
{
    Q_OBJECT
    CloudSession m_session;
    framework::Navigator *m_navigator = nullptr;
    PlayUtil *m_playUtil = nullptr;

    AllSongPage *page() const { return qobject_cast<AllSongPage *>(m_navigator->currentPage()); }
    AllSongController *controller() const { return page()->controller(); }

    void openLibrary()
    {
        delete m_navigator;
        m_navigator = lumora::test::openLibraryNavigator();
        QVERIFY(m_navigator);
    }

    QStringList shownNames() const
    {
        QStringList names;
        for (const DriveListItem &item : controller()->driveList())
            names.append(item.name);
        return names;
    }

    static QString driveId() { return Settings::driveId.get(); }

    void waitForTheWalk()
    {
        LibraryIndex *index = LibraryIndex::current();
        QVERIFY(index);
        QTRY_VERIFY_WITH_TIMEOUT(!index->walker()->isRunning(), WalkTimeoutMs);
    }

    // Types into the box as a user does: Latin keys on the keyboard, Chinese characters committed
    // by the input method, one at a time, after emptying the box.
    static void typeInto(QLineEdit *box, const QString &text)
    {
        lumora::test::type(box, QString());
        for (const QChar c : text) {
            if (c.unicode() < 0x80) {
                QTest::keyClicks(box, QString(c));
                continue;
            }
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QCoreApplication::sendEvent(box, &commit);
        }
    }

    void openFolderRow(const QString &name)
    {
        const int row = int(shownNames().indexOf(name));
        QVERIFY(row >= 0);
        AllSongListView *view = page()->listView();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(row, 0)).center());
        QTRY_COMPARE(controller()->folderName(), name);
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("LUMORA_MPV_AO", "null");
        std::setlocale(LC_NUMERIC, "C");
        QVERIFY(m_session.start());
        m_session.addFillers(120);
        m_session.addFillers(30, QStringLiteral("sub"));
        // Songs for the search, in two folders.
        m_session.addFiller(QStringLiteral("sub/周杰伦 - 晴天.mp3"));
        m_session.addFiller(QStringLiteral("陈奕迅 - 十年.mp3"));
        QVERIFY(!m_session.signIn().isEmpty());
        QVERIFY(m_session.linkDrive());
        Settings::sortTypeOfAllMusic.set(4);
        auto *player = new PlayService;
        QVERIFY(player->init());
        m_playUtil = framework::registry().put(new PlayUtil(player), QString(), true);
    }

    void cleanupTestCase() { delete m_navigator; }

    // The page opens on the drive's first page while the first walk runs, with its progress
    // line; once the walk stored the folder, the page shows all of it from the index.
    void firstWalkShowsProgressThenTheWholeFolder()
    {
        LibraryIndex *index = LibraryIndex::current();
        QVERIFY(index);
        QStringList lines;
        connect(&index->statusText, &framework::ObservableBase::changed, this,
                [&lines, index] { lines.append(index->statusText()); });
        openLibrary();
        waitForTheWalk();
        QVERIFY2(!lines.isEmpty() && lines.first().startsWith(QStringLiteral("正在建立音乐库索引：已读")),
                 qPrintable(lines.join(u'|')));
        QTRY_COMPARE(controller()->driveList().size(), 122);
        QCOMPARE(shownNames().first(), QStringLiteral("sub"));   // names A-Z, as the drive sorts them
        QCOMPARE(shownNames().at(1), QStringLiteral("track0000.mp3"));
        QCOMPARE(shownNames().at(120), QStringLiteral("track0119.mp3"));
        QVERIFY(!page()->findChild<QLabel *>(QStringLiteral("indexStatusLine"))->isVisible());
    }

    // A new song in "sub" and a new folder at the top: "刷新" shows both, and only the two changed
    // folders and the new one are listed.
    void refreshListsOnlyChangedFolders()
    {
        m_session.addFiller(QStringLiteral("sub/新来的.mp3"));
        m_session.addFiller(QStringLiteral("新文件夹/一首.mp3"));
        QSignalSpy listings(LibraryIndex::current()->walker(), &DriveWalker::listingRequested);
        QVERIFY(lumora::test::press(QStringLiteral("刷新")));
        QTRY_VERIFY_WITH_TIMEOUT(shownNames().contains(QStringLiteral("新文件夹")), WalkTimeoutMs);
        waitForTheWalk();
        QSet<QString> listed;
        for (const QList<QVariant> &call : std::as_const(listings))
            listed.insert(call.first().toString());
        QCOMPARE(listed.size(), 3);
        QVERIFY(listed.contains(Settings::musicLibraryFileId.get()));
        openFolderRow(QStringLiteral("sub"));
        QTRY_VERIFY(shownNames().contains(QStringLiteral("新来的.mp3")));
        QCOMPARE(shownNames().size(), 32);
        m_navigator->pop();
    }

    // Ctrl+F, then each keystroke lists the matching songs of every folder, each with its folder;
    // a double click on a song of another folder plays it, the results being the queue.
    void typingSearchesTheWholeLibrary_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("found");
        const QString jay = QStringLiteral("周杰伦 - 晴天.mp3");
        const QString eason = QStringLiteral("陈奕迅 - 十年.mp3");
        QTest::newRow("initials") << "zjl" << QStringList{jay};
        QTest::newRow("full pinyin") << "shinian" << QStringList{eason};
        QTest::newRow("one character") << "晴" << QStringList{jay};
        QTest::newRow("two characters") << "十年" << QStringList{eason};
        QTest::newRow("traditional") << "陳奕迅" << QStringList{eason};
        QTest::newRow("mixed, with brackets") << "(周)jl" << QStringList{jay};
        QTest::newRow("nothing") << "qqqq" << QStringList{};
    }

    void typingSearchesTheWholeLibrary()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, found);
        m_navigator->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_navigator));
        QTest::keyClick(page(), Qt::Key_F, Qt::ControlModifier);
        SearchField *box = page()->topBar()->searchBox();
        QTRY_VERIFY(box->hasFocus());
        typeInto(box, typed);
        QTRY_COMPARE(shownNames(), found);
    }

    void searchResultPlaysInPlace()
    {
        SearchField *box = page()->topBar()->searchBox();
        typeInto(box, QStringLiteral("track002"));
        QTRY_COMPARE(shownNames().size(), 20);   // ten in the library folder, ten in "sub"
        const QString subId = m_session.driveFolderIds(Settings::musicLibraryFileId.get())
                                  .at(m_session.driveFolderNames(Settings::musicLibraryFileId.get()).indexOf(QStringLiteral("sub")));
        int row = 0;
        while (controller()->driveList().at(row).parentFileId != subId)
            ++row;
        AllSongListView *view = page()->listView();
        const QModelIndex index = view->model()->index(row, 0);
        QVERIFY(index.data().toString().endsWith(QStringLiteral("  ·  sub")));
        lumora::test::doubleClick(view->viewport(), view->visualRect(index).center());
        QTRY_COMPARE(m_playUtil->currentPlayList().size(), 20);
        QCOMPARE(m_playUtil->currentPlayIndex(), row);
        QCOMPARE(m_playUtil->currentPlayList().at(row).value(QStringLiteral("songId")).toString(),
                 controller()->driveList().at(row).fileId);
        lumora::test::type(box, QString());
        QTRY_COMPARE(shownNames().size(), 123);   // the folder again
    }

    // As after a restart with the drive unreachable: the library and its sub-folders show from
    // the index, with no request before the rows.
    void driveStoppedLibraryShowsFromTheIndex()
    {
        m_session.stop();
        framework::registry().remove<LibraryIndex>(driveId());
        openLibrary();
        QTRY_COMPARE(controller()->driveList().size(), 123);
        QVERIFY(!controller()->isLoadError());
        openFolderRow(QStringLiteral("新文件夹"));
        QTRY_COMPARE(shownNames(), QStringList{QStringLiteral("一首.mp3")});
        QVERIFY(!controller()->isLoadError());
    }
};

LUMORA_TEST_MAIN(LibraryIndexPageTest)
#include "tst_library_index_page.moc"
