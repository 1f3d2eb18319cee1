/*
 * Presses the push and pull buttons of the real sync page and checks what reaches the drive
 * folder, the local database file, the sidebar and the toasts. Helpers at the top build good and
 * broken database files and reduce a database to comparable rows. The test class keeps one
 * signed-in session and one window for the whole run. QtTest runs the slots in the order they are
 * declared, and later ones build on what earlier ones left: the push test moves the process to
 * computer B for good, and the tests after it expect A's playlists there.
 */
#include "cloud_session.h"
#include "recording_toasts.h"
#include "test_main.h"
#include "visible_widgets.h"

#include "app/main_window.h"
#include "components/collection_operate_components.h"
#include "components/row_list_view.h"
#include "framework/registry.h"
#include "framework/ui/navigator.h"
#include "pages/home/home_page.h"
#include "pages/home/home_sidebar.h"
#include "pages/sync/sync_controller.h"
#include "pages/sync/sync_page.h"
#include "platform/settings.h"
#include "platform/settings_store.h"
#include "utils/db_util.h"
#include "utils/dio_util.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QListView>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>

#include <bzlib.h>

using lumora::test::CloudSession;

namespace {
// The sidebar of computer A, sorted.
const QStringList namesOfA{QStringLiteral("A 睡前"), QStringLiteral("A 跑步")};

QByteArray bzip2Of(const QByteArray &data)
{
    // bzip2 asks for room of the input plus 1% plus 600 bytes, since data that won't compress
    // grows: 65536 random bytes get 65536 + 655 + 600 = 66791.
    QByteArray out(data.size() + data.size() / 100 + 600, Qt::Uninitialized);
    unsigned int size = unsigned(out.size());
    // `size` goes in as the room in `out` and comes back as the length written, which the resize
    // then cuts to. A failed compression gives an empty array.
    if (BZ2_bzBuffToBuffCompress(out.data(), &size, const_cast<char *>(data.constData()), unsigned(data.size()), 9, 0, 0)
        != BZ_OK)
        return {};
    out.resize(size);
    return out;
}

// One bzip2 stream of `bytes` zero bytes, fed in chunks: a few hundred bytes that expand far.
QByteArray bzip2Bomb(qint64 bytes)
{
    bz_stream stream{};
    BZ2_bzCompressInit(&stream, 9, 0, 0);
    const QByteArray zeros(1 << 20, '\0');
    QByteArray out;
    char buffer[1 << 16];
    // `last` is taken before the refill, so the stream is finished only in a pass after the final
    // chunk was handed over. For 1.5 MiB the passes feed 1048576 and then 524288 bytes, and
    // BZ_FINISH follows once `avail_in` is down to 0. It is repeated until BZ_STREAM_END, as the
    // output may need more than one buffer.
    for (qint64 left = bytes;;) {
        const bool last = left <= 0;
        if (stream.avail_in == 0 && !last) {
            stream.next_in = const_cast<char *>(zeros.constData());
            stream.avail_in = unsigned(std::min<qint64>(left, zeros.size()));
            left -= stream.avail_in;
        }
        stream.next_out = buffer;
        stream.avail_out = sizeof buffer;
        const int rc = BZ2_bzCompress(&stream, last && stream.avail_in == 0 ? BZ_FINISH : BZ_RUN);
        // `avail_out` is what the call left unused, so only the filled front of the buffer is
        // kept.
        out.append(buffer, qsizetype(sizeof buffer - stream.avail_out));
        if (rc == BZ_STREAM_END)
            break;
    }
    BZ2_bzCompressEnd(&stream);
    return out;
}

// An SQLite file that is not a playlist database.
QByteArray foreignSqliteFile(const QString &path)
{
    {
        // The inner scope ends the QSqlDatabase handle before removeDatabase, which otherwise
        // warns that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery(db).exec(QStringLiteral("CREATE TABLE notes (id integer PRIMARY KEY, text text)"));
        QSqlQuery(db).exec(QStringLiteral("INSERT INTO notes (text) VALUES ('hello')"));
        // The same version number as in largeLibraryFile, so this file differs from a library by
        // its tables and not by its version.
        QSqlQuery(db).exec(QStringLiteral("PRAGMA user_version = 2"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

void exec(const QString &sql)
{
    // QVERIFY2 returns from this helper only: a failed statement marks the test as failed, but the
    // calling test goes on to its next line.
    QSqlQuery query(DbUtil::getCurrentDataBase());
    QVERIFY2(query.exec(sql), qPrintable(query.lastError().text()));
}

// Every row of the three tables, in a stable order: what "the same playlists" means.
QStringList contentsOf(const QSqlDatabase &db)
{
    QStringList rows;
    QSqlQuery query(db);
    // Links are listed by collection name and not by id, since ids may differ between two
    // databases with the same playlists. Rows read like "A-1|A 一", "A 睡前|1" and "A-1|A 睡前"; sizes,
    // extensions and times are not compared.
    for (const char *sql : {"SELECT songId, songName FROM song ORDER BY songId",
                            "SELECT collectionName, isFavorite FROM collection ORDER BY collectionName",
                            "SELECT s.songId, c.collectionName FROM songCollection s JOIN collection c ON c.id = s.collectionId "
                            "ORDER BY 1, 2"}) {
        query.exec(QString::fromLatin1(sql));
        while (query.next())
            rows.append(query.value(0).toString() + u'|' + query.value(1).toString());
    }
    return rows;
}

QStringList contents()
{
    return contentsOf(DbUtil::getCurrentDataBase());
}

QStringList contentsOfFile(const QString &path)
{
    QStringList rows;
    {
        // A connection name of its own leaves the application's open database alone, and the
        // read-only option keeps the look at the file from creating or changing it. A file that
        // can't be opened gives an empty list.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other-file"));
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open())
            rows = contentsOf(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other-file"));
    return rows;
}

// A playlist database of about `megabytes` MB: the library's tables and a table of zeros.
QByteArray largeLibraryFile(const QString &path, int megabytes)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("large"));
        db.setDatabaseName(path);
        db.open();
        for (const char *sql : {"CREATE TABLE song ( id integer NOT NULL PRIMARY KEY AUTOINCREMENT, songId text, songName text,"
                                "fileSize integer,fileExtension text, createTime text )",
                                "CREATE TABLE collection ( id integer NOT NULL PRIMARY KEY AUTOINCREMENT, collectionName text,"
                                "isFavorite integer,createTime text )",
                                "CREATE TABLE songCollection ( id integer NOT NULL PRIMARY KEY AUTOINCREMENT,songId text,"
                                "collectionId integer)",
                                "INSERT INTO collection (collectionName, isFavorite, createTime) VALUES ('大歌单', 0, '2024')",
                                "CREATE TABLE padding (data blob)", "PRAGMA user_version = 2"})
            QSqlQuery(db).exec(QString::fromLatin1(sql));
        // 150 gives a blob of 150,000,000 zero bytes: small to upload once compressed, yet long
        // enough to unpack that a pull can be caught midway. The product is an int, so `megabytes`
        // must stay below 2148.
        QSqlQuery(db).exec(QStringLiteral("INSERT INTO padding VALUES (zeroblob(%1))").arg(megabytes * 1000000));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("large"));
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

bool hasFileStartingWith(const QString &folder, const QString &prefix)
{
    // Looks in the folder itself, not below it. The wildcard also finds a name with something
    // added after the prefix, and hidden files count.
    QDirIterator it(folder, {prefix + u'*'}, QDir::Files | QDir::Hidden);
    return it.hasNext();
}

QByteArray bytesOf(const QString &path)
{
    // A file that can't be opened reads as empty, so a comparison can't tell a missing file from
    // an empty one.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

// Two computers on one drive: each has its own documents folder (and so its own playlist
// database); the user-data folder in the drive is shared. Everything is done by pressing the
// buttons of the real "/sync" page inside the home window.
class SyncPageTest : public QObject
{
    Q_OBJECT
    CloudSession m_session;
    // Made in initTestCase and deleted in cleanupTestCase, so the window is gone before the
    // session member is destroyed.
    MainWindow *m_window = nullptr;
    std::unique_ptr<RecordingToasts> m_toasts;
    // Computer B's documents folder; the database files made for the drive are built in it as
    // well. It is removed with the test object.
    QTemporaryDir m_computerB;

    // Null while another page is current, which initTestCase uses to wait for the home page.
    // sidebarNames needs it to be current.
    HomePage *home() const { return qobject_cast<HomePage *>(m_window->navigator()->currentPage()); }
    QString userDataFolder() const { return Settings::userDataFileId.get(); }

    QStringList sidebarNames() const
    {
        // Reads the model behind the list view, so a database that changed without the sidebar
        // following is noticed. Sorting makes the result comparable with `namesOfA` whatever the
        // row order.
        QAbstractItemModel *rows = home()->sidebar()->listView()->model();
        QStringList names;
        for (int row = 0; row < rows->rowCount(); ++row)
            names.append(rows->index(row, 0).data().toString());
        names.sort();
        return names;
    }

    // Rows written by plain SQL go past the application's own code, so the sidebar has to be told
    // to read its list again.
    static void reloadSidebar() { framework::registry().find<CollectionOperateComponents>()->getCollectionList(); }

    // Presses the button and waits for the toast that ends the operation.
    bool pressAndWait(const QString &button, const QString &toast)
    {
        // Cleared before the press, so that a toast of an earlier operation can't end the wait.
        // The wait ends at the first new toast: a missing button, 60 seconds of silence or a
        // different text all give false.
        m_toasts->texts.clear();
        if (!lumora::test::press(button))
            return false;
        return QTest::qWaitFor([&] { return !m_toasts->texts.isEmpty(); }, 60000) && m_toasts->texts.last() == toast;
    }

    void seedPlaylists(const QString &prefix, bool withFavourite)
    {
        exec(QStringLiteral("INSERT INTO song (songId, songName, fileSize, fileExtension, createTime) VALUES "
                            "('%1-1', '%1 一', 10, 'mp3', '2024'), ('%1-2', '%1 二', 20, 'flac', '2024')").arg(prefix));
        exec(QStringLiteral("INSERT INTO collection (collectionName, isFavorite, createTime) VALUES "
                            "('%1 跑步', 0, '2024'), ('%1 睡前', %2, '2024')").arg(prefix).arg(withFavourite ? 1 : 0));
        // Links the first song to both playlists and the second to 睡前 only. For "A" that makes
        // three rows: A-1 in A 跑步, A-1 in A 睡前 and A-2 in A 睡前.
        exec(QStringLiteral("INSERT INTO songCollection (songId, collectionId) SELECT s.songId, c.id FROM song s, collection c "
                            "WHERE s.songId LIKE '%1-%' AND (c.collectionName = '%1 睡前' OR s.songId = '%1-1')").arg(prefix));
        reloadSidebar();
    }

    void switchToComputerB()
    {
        // The old database is closed while the variable still names its folder; only then does the
        // process move to the other one. Nothing moves it back.
        DbUtil::close();
        qputenv("LUMORA_DOCUMENTS_DIR", m_computerB.path().toUtf8());
        reloadSidebar();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The session, the sign-in and the linked drive come before the window, so the pages start
        // with an account in place. The slot ends with the sync page showing, which the tests need
        // to find its buttons.
        QVERIFY(m_session.start());
        QVERIFY(!m_session.signIn().isEmpty());
        QVERIFY(m_session.linkDrive());
        m_window = new MainWindow;
        m_window->resize(MainWindow::StartSize);
        m_window->show();
        m_window->navigator()->push(QStringLiteral("/home"));
        QTRY_VERIFY_WITH_TIMEOUT(home(), 20000);
        m_toasts = std::make_unique<RecordingToasts>();
        QVERIFY(lumora::test::press(QStringLiteral("同步")));
        QTRY_VERIFY_WITH_TIMEOUT(lumora::test::visibleButton(QStringLiteral("开始推送")), 20000);
    }

    void cleanupTestCase()
    {
        // The recorder's destructor takes it out as toast presenter. If the set-up failed early,
        // both pointers are still null and nothing happens here.
        m_toasts.reset();
        delete m_window;
    }

    void pullFromAnEmptyFolderChangesNothing()
    {
        // Has to run before the first push, while the drive folder is still empty. Comparing bytes
        // would also show a rewrite that left the same rows.
        const QByteArray before = bytesOf(DbUtil::getDbFilePath());
        QVERIFY(pressAndWait(QStringLiteral("开始拉取"), QStringLiteral("云盘内未发现歌单数据")));
        QCOMPARE(bytesOf(DbUtil::getDbFilePath()), before);
    }

    void pushThenPullCarriesThePlaylistsToAnotherComputer()
    {
        seedPlaylists(QStringLiteral("A"), true);
        const QStringList contentsOfA = contents();
        QCOMPARE(sidebarNames(), namesOfA);
        QVERIFY(pressAndWait(QStringLiteral("开始推送"), QStringLiteral("推送完成")));
        QCOMPARE(m_session.driveFolderNames(userDataFolder()), QStringList{SyncController::UserDataFileName});

        switchToComputerB();
        // B gets playlists of its own, so equality with A's contents afterwards shows that the
        // pull replaces and does not merge.
        seedPlaylists(QStringLiteral("B"), false);
        const QStringList contentsOfB = contents();
        QVERIFY(pressAndWait(QStringLiteral("开始拉取"), QStringLiteral("拉取完成")));
        QCOMPARE(sidebarNames(), namesOfA);
        QCOMPARE(contents(), contentsOfA);

        // B's own playlists are kept beside the pulled file.
        const QString backup = DbUtil::getDbFileFolder() + QStringLiteral("/root.db.bak");
        QCOMPARE(contentsOfFile(backup), contentsOfB);
        // The live file journals ahead (WAL); its copies, the pushed one among them, are plain
        // single files (header bytes 18 and 19: 2 for WAL, 1 for a rollback journal).
        QCOMPARE(bytesOf(DbUtil::getDbFilePath()).mid(18, 2), QByteArray("\x02\x02"));
        QCOMPARE(bytesOf(backup).mid(18, 2), QByteArray("\x01\x01"));
    }

    // A second push makes its file first and only then moves every other file of the folder
    // to the recycle bin.
    void pushReplacesEveryOlderFile()
    {
        // With the copy pushed by the previous test this makes the two files counted below.
        m_session.uploadFile(userDataFolder(), QStringLiteral("notes.txt"), "left by hand");
        const QStringList before = m_session.driveFolderIds(userDataFolder());
        QCOMPARE(before.size(), 2);
        // A pull asked for while the push runs is refused: both work on the same file.
        m_toasts->texts.clear();
        QVERIFY(lumora::test::press(QStringLiteral("开始推送")));
        // Pressed without waiting for the first toast, so that the push is still under way.
        QVERIFY(lumora::test::press(QStringLiteral("开始拉取")));
        QTRY_VERIFY_WITH_TIMEOUT(m_toasts->texts.contains(QStringLiteral("推送完成")), 60000);
        // The exact list also shows that the refused pull did not run later and add a toast of its
        // own.
        QCOMPARE(m_toasts->texts, (QStringList{QStringLiteral("正在推送歌单数据，请稍后再拉取"), QStringLiteral("推送完成")}));
        const QStringList after = m_session.driveFolderIds(userDataFolder());
        QCOMPARE(after.size(), 1);
        // A new id shows that the push made a new file and did not write over the old one.
        QVERIFY(!before.contains(after.first()));
        QCOMPARE(m_session.driveFolderNames(userDataFolder()), QStringList{SyncController::UserDataFileName});
    }

    void refusedUploadKeepsThePreviousCopy()
    {
        const QStringList before = m_session.driveFolderIds(userDataFolder());
        // Room for the create, none for the bytes of the upload.
        m_session.setCapacity(m_session.driveSpaceUsed() + 1);
        QVERIFY(pressAndWait(QStringLiteral("开始推送"), QStringLiteral("推送失败")));
        // Lifts the tight limit again, as the tests below upload files of their own.
        m_session.setCapacity(0);
        QCOMPARE(m_session.driveFolderIds(userDataFolder()), before);
        // An unchanged id says nothing about the content, so a pull shows that the kept copy still
        // opens.
        QVERIFY(pressAndWait(QStringLiteral("开始拉取"), QStringLiteral("拉取完成")));
    }

    void badDriveCopiesLeaveTheDatabaseAsItWas_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("toast");
        QByteArray random(64 * 1024, Qt::Uninitialized);
        // The fixed seed gives the same bytes in each run. They unpack without error, so this row
        // fails only because the result is no database.
        QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(random.data()), random.size() / 4);
        const QByteArray sqlite = foreignSqliteFile(m_computerB.filePath(QStringLiteral("foreign.db")));
        const QByteArray good = bzip2Of(sqlite);
        QTest::newRow("not bzip2") << QByteArray("plain text, not compressed") << "拉取失败";
        QTest::newRow("bzip2 of random bytes") << bzip2Of(random) << "拉取失败";
        QTest::newRow("bzip2 cut short") << good.left(good.size() / 2) << "拉取失败";
        // 1 MiB more than the cap once unpacked, though the file on the drive is tiny.
        QTest::newRow("bzip2 bomb over the cap") << bzip2Bomb(SyncController::MaxDatabaseBytes + (1 << 20)) << "拉取失败";
        QTest::newRow("SQLite file of another shape") << good << "拉取失败";
        // Empty bytes are a sign to the test function to upload "x" as other.bin. Files of the
        // right name from earlier tests are still in the folder, so the expected toast shows that
        // the newest file decides.
        QTest::newRow("newest file of another name") << QByteArray() << "未找到用户歌单文件";
    }

    void badDriveCopiesLeaveTheDatabaseAsItWas()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, toast);
        const QString name = bytes.isEmpty() ? QStringLiteral("other.bin") : SyncController::UserDataFileName;
        QVERIFY(!m_session.uploadFile(userDataFolder(), name, bytes.isEmpty() ? "x" : bytes).isEmpty());
        const QStringList before = contents();
        const QByteArray file = bytesOf(DbUtil::getDbFilePath());
        QVERIFY(pressAndWait(QStringLiteral("开始拉取"), toast));
        QCOMPARE(bytesOf(DbUtil::getDbFilePath()), file);
        QCOMPARE(contents(), before);
        QCOMPARE(sidebarNames(), namesOfA);
        // The file a pull unpacks into must not stay behind after a refusal.
        QVERIFY(!QFile::exists(DbUtil::getDbFileFolder() + QStringLiteral("/root.db.pulled")));
    }

    // The pull runs in a process of its own, killed once the download is being unpacked beside
    // the live file: the live file is untouched and the next start opens the old playlists.
    void killedDuringAPullKeepsTheOldPlaylists()
    {
        const QByteArray large = largeLibraryFile(m_computerB.filePath(QStringLiteral("large.db")), 150);
        QVERIFY(!m_session.uploadFile(userDataFolder(), SyncController::UserDataFileName, bzip2Of(large)).isEmpty());
        const QStringList before = contents();
        DbUtil::close(); // writes what the log holds into the file
        const QByteArray file = bytesOf(DbUtil::getDbFilePath());
        // The child reads the settings from this file, so values still held in memory must be
        // written first.
        storage().flush();

        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        // The child inherits this process's environment and with it LUMORA_DOCUMENTS_DIR, so it
        // pulls into computer B's folder.
        child.start(QString::fromUtf8(SYNC_PULL_CHILD), {storage().filePath()});
        QVERIFY(child.waitForStarted());
        const QString folder = DbUtil::getDbFileFolder();
        // The unpacking file's appearance is the sign that the download is done and the live file
        // not yet replaced.
        QVERIFY(QTest::qWaitFor([&] { return hasFileStartingWith(folder, QStringLiteral("root.db.pulled")); }, 60000));
        child.kill();
        QVERIFY(child.waitForFinished());
        // A crash exit shows the child was killed midway; had it finished its pull first, the
        // checks below would prove nothing.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        // Compared before the sidebar reload, which puts the database to use again.
        QCOMPARE(bytesOf(DbUtil::getDbFilePath()), file);
        reloadSidebar();
        QCOMPARE(contents(), before);
        QCOMPARE(sidebarNames(), namesOfA);
    }
};

// The test object is made after the home and documents variables point at a fresh folder, so
// computer A is the Documents folder of that temporary home.
LUMORA_TEST_MAIN(SyncPageTest)
#include "tst_sync_page.moc"
