#include "cloud_session.h"
#include "library_navigator.h"
#include "test_main.h"
#include "visible_widgets.h"

#include "framework/registry.h"
#include "framework/ui/navigator.h"
#include "pages/allSong/all_song_controller.h"
#include "pages/allSong/all_song_list_view.h"
#include "pages/allSong/all_song_page.h"
#include "platform/settings.h"
#include "utils/drive_index/drive_walker.h"
#include "utils/drive_index/library_index.h"

#include <QLabel>
#include <QSignalSpy>

using lumora::test::CloudSession;

namespace {
constexpr int WalkTimeoutMs = 120000;
}

// The library page over the local index of the drive: the first walk's progress line, rows from
// the index, "刷新" listing only changed folders, and the library shown with the drive stopped.
class LibraryIndexPageTest : public QObject
{
    Q_OBJECT
    CloudSession m_session;
    framework::Navigator *m_navigator = nullptr;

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
        QVERIFY(m_session.start());
        m_session.addFillers(120);
        m_session.addFillers(30, QStringLiteral("sub"));
        QVERIFY(!m_session.signIn().isEmpty());
        QVERIFY(m_session.linkDrive());
        Settings::sortTypeOfAllMusic.set(4);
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
        QTRY_COMPARE(controller()->driveList().size(), 121);
        QCOMPARE(shownNames().first(), QStringLiteral("sub"));   // names A-Z, as the drive sorts them
        QCOMPARE(shownNames().at(1), QStringLiteral("track0000.mp3"));
        QCOMPARE(shownNames().last(), QStringLiteral("track0119.mp3"));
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
        QCOMPARE(shownNames().size(), 31);
    }

    // As after a restart with the drive unreachable: the library and its sub-folders show from
    // the index, with no request before the rows.
    void driveStoppedLibraryShowsFromTheIndex()
    {
        m_session.stop();
        framework::registry().remove<LibraryIndex>(driveId());
        openLibrary();
        QTRY_COMPARE(controller()->driveList().size(), 122);
        QVERIFY(!controller()->isLoadError());
        openFolderRow(QStringLiteral("新文件夹"));
        QTRY_COMPARE(shownNames(), QStringList{QStringLiteral("一首.mp3")});
        QVERIFY(!controller()->isLoadError());
    }
};

LUMORA_TEST_MAIN(LibraryIndexPageTest)
#include "tst_library_index_page.moc"
