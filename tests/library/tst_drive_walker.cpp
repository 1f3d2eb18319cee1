#include "cloud_client.h"
#include "test_main.h"

#include "generated_library.h"
#include "platform/settings.h"
#include "platform/settings_store.h"
#include "server.h"
#include "utils/db/db_statement.h"
#include "utils/db/db_worker.h"
#include "utils/drive_index/drive_index_store.h"
#include "utils/drive_index/drive_walker.h"

#include <QDateTime>
#include <QDirIterator>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

namespace {
// Generous: the machine is shared with parallel builds.
constexpr int WalkTimeoutMs = 240000;

QSet<QString> spiedFolders(const QSignalSpy &spy)
{
    QSet<QString> folders;
    for (const QList<QVariant> &call : spy)
        folders.insert(call.at(0).toString());
    return folders;
}
// The stand-in with a music folder, signed in and its drive linked as the program stores it: the
// walker needs the program's HTTP client and settings, no page.
class Drive
{
public:
    bool start()
    {
        if (!startServer(0))
            return false;
        const QByteArray base = m_server->baseUrl().toUtf8();
        qputenv("LUMORA_ACCOUNT_SERVER", base);
        qputenv("LUMORA_DRIVE_API", base);
        storage().open(SettingsStore::defaultFilePath());
        return true;
    }

    bool signInAndLink()
    {
        m_client = std::make_unique<localcloud::test::CloudClient>(m_server->baseUrl());
        const QString token = m_client->signIn(email(), password());
        const auto [accessToken, driveId] = m_client->linkDrive(token);
        Settings::token.set(token);
        Settings::aliYunAccessToken.set(accessToken);
        Settings::aliYunDriveExpiresIn.set(7200);
        Settings::aliYunDriveTokenTime.set(QDateTime::currentMSecsSinceEpoch() / 1000.0);
        Settings::driveId.set(driveId);
        const QJsonObject found = m_client
                                      ->post(QStringLiteral("/adrive/v1.0/openFile/search"),
                                             {{QStringLiteral("drive_id"), driveId},
                                              {QStringLiteral("query"), QStringLiteral("name = '音乐库' and type = 'folder'")}},
                                             localcloud::test::bearer(accessToken))
                                      .json.toObject();
        const QString libraryId =
            found.value(QStringLiteral("items")).toArray().first().toObject().value(QStringLiteral("file_id")).toString();
        Settings::musicLibraryFileId.set(libraryId);
        return !token.isEmpty() && !accessToken.isEmpty() && !libraryId.isEmpty();
    }

    QString musicDir() const { return m_music.path(); }
    localcloud::test::CloudClient &client() { return *m_client; }
    void stop() { m_server->stop(); }
    bool restart()
    {
        m_server->stop();
        return startServer(m_port);
    }

    // A file of a few bytes (listed as a song by its extension) at a path inside the music folder.
    void addFile(const QString &relativePath)
    {
        const QString path = m_music.filePath(relativePath);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(relativePath.toUtf8());
    }

private:
    static QString email() { return QStringLiteral("walker@lumora.local"); }
    static QString password() { return QStringLiteral("secret123"); }

    bool startServer(quint16 port)
    {
        localcloud::ServerOptions options;
        options.port = port;
        options.dataDir = m_data.path();
        options.musicDir = m_music.path();
        options.autoApprove = true;
        options.seedEmail = email();
        options.seedPassword = password();
        m_server = std::make_unique<localcloud::Server>(options);
        try {
            m_port = m_server->start();
        } catch (const std::exception &error) {
            qWarning("localcloud failed to start: %s", error.what());
            return false;
        }
        return true;
    }

    QTemporaryDir m_data;
    QTemporaryDir m_music;
    std::unique_ptr<localcloud::Server> m_server;
    std::unique_ptr<localcloud::test::CloudClient> m_client;
    quint16 m_port = 0;
};
} // namespace

// The walker against a stand-in drive whose music folder holds a generated tree (artist folders
// holding album folders) and one folder of more files than a listing page.
class DriveWalkerTest : public QObject
{
    Q_OBJECT
    Drive m_session;
    QTemporaryDir m_indexDir;
    QString m_path;
    int m_audioFiles = 0;
    int m_folders = 0;

    std::unique_ptr<DriveWalker> makeWalker(const QString &path)
    {
        auto walker = std::make_unique<DriveWalker>(path, Settings::musicLibraryFileId.get());
        walker->setFirstBackoff(200);
        return walker;
    }

    void walkToTheEnd(DriveWalker &walker)
    {
        walker.start();
        QTRY_VERIFY_WITH_TIMEOUT(!walker.isRunning(), WalkTimeoutMs);
    }

    qint64 count(const QString &path, const QString &sql, const QVariantList &args = {})
    {
        const auto result = DbWorker::run(path, [&sql, &args](QSqlDatabase &db) {
            return DbStatement::integerColumn(DbStatement::rows(db, sql, args), "n").value(0);
        });
        return result.value;
    }

    qint64 indexedFiles(const QString &path)
    {
        return count(path, QStringLiteral("SELECT count(*) AS n FROM entry WHERE isFolder = 0"));
    }

    qint64 listedFolders(const QString &path)
    {
        return count(path, QStringLiteral("SELECT count(*) AS n FROM entry WHERE isFolder = 1 AND listedAt IS NOT NULL"));
    }

    QString folderId(const QString &name)
    {
        const auto result = DbWorker::run(m_path, [&name](QSqlDatabase &db) {
            return DbStatement::textColumn(
                       DbStatement::rows(db, QStringLiteral("SELECT fileId FROM entry WHERE name = ? AND isFolder = 1"), {name}),
                       "fileId")
                .value(0);
        });
        return result.value;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_session.start());
        localcloud::GeneratedLibrary{2000, 60}.writeTo(m_session.musicDir());
        for (int i = 0; i < 250; ++i)
            m_session.addFile(QStringLiteral("many/track%1.mp3").arg(i, 4, 10, QLatin1Char('0')));
        QDirIterator files(m_session.musicDir(), {QStringLiteral("*.mp3"), QStringLiteral("*.flac"), QStringLiteral("*.m4a")},
                           QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            files.next();
            ++m_audioFiles;
        }
        QDirIterator folders(m_session.musicDir(), QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (folders.hasNext()) {
            folders.next();
            ++m_folders;
        }
        QVERIFY(m_session.signInAndLink());
        m_path = DriveIndexStore::pathIn(m_indexDir.path());
    }

    // Every folder and every song, each folder listed once, never more than a few at a time.
    void firstWalkIndexesTheWholeTree()
    {
        auto walker = makeWalker(m_path);
        QSignalSpy listings(walker.get(), &DriveWalker::listingRequested);
        QSignalSpy stored(walker.get(), &DriveWalker::folderStored);
        walkToTheEnd(*walker);
        QCOMPARE(indexedFiles(m_path), m_audioFiles);
        QCOMPARE(listedFolders(m_path), m_folders + 1);   // and the music folder itself
        QCOMPARE(stored.size(), m_folders + 1);
        QCOMPARE(walker->filesListed(), m_audioFiles);
        // "many" takes three pages of 100; every other folder one.
        QCOMPARE(listings.size(), m_folders + 1 + 2);
        QCOMPARE(count(m_path, QStringLiteral("SELECT count(*) AS n FROM walkQueue")), 0);
    }

    // A new file in one folder and a new folder in another: those two are listed, and the new
    // folder; nothing else.
    void rewalkListsOnlyChangedFolders()
    {
        QStringList artists = QDir(m_session.musicDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        artists.removeAll(QStringLiteral("many"));
        const QString artist = artists.first();
        const QString albumPath = artist + u'/' + QDir(m_session.musicDir() + u'/' + artist).entryList(QDir::Dirs | QDir::NoDotAndDotDot).first();
        m_session.addFile(albumPath + QStringLiteral("/新歌.mp3"));
        m_session.addFile(QStringLiteral("many/新专辑/第一首.flac"));
        auto walker = makeWalker(m_path);
        QSignalSpy listings(walker.get(), &DriveWalker::listingRequested);
        walkToTheEnd(*walker);
        const QSet<QString> expected{folderId(QFileInfo(albumPath).fileName()), folderId(QStringLiteral("many")),
                                     folderId(QStringLiteral("新专辑"))};
        QCOMPARE(spiedFolders(listings), expected);
        QCOMPARE(indexedFiles(m_path), m_audioFiles + 2);
        m_audioFiles += 2;
        m_folders += 1;
        // A file gone from the drive leaves the index with its folder's next listing.
        QVERIFY(QFile::remove(m_session.musicDir() + QStringLiteral("/many/新专辑/第一首.flac")));
        walkToTheEnd(*walker);
        QCOMPARE(indexedFiles(m_path), m_audioFiles - 1);
        QVERIFY(QFile::copy(m_session.musicDir() + QStringLiteral("/many/track0000.mp3"),
                            m_session.musicDir() + QStringLiteral("/many/新专辑/第一首.flac")));
        walkToTheEnd(*walker);
        QCOMPARE(indexedFiles(m_path), m_audioFiles);
    }

    // Stopped after a few folders (the program quits), with the drive refusing now and then (429)
    // and then down for a while: the next walker goes on from the stored queue to the whole tree,
    // and lists none of the folders stored before the stop again.
    void walkGoesOnAfterStopsAndFailures()
    {
        QTemporaryDir dir;
        const QString path = DriveIndexStore::pathIn(dir.path());
        QSet<QString> storedBefore;
        // Slow listings, so the stop comes in the middle of the walk.
        QVERIFY(m_session.client().armFault(QStringLiteral("delay"), QStringLiteral("/adrive/v1.0/openFile/list"), 1000,
                                            {{QStringLiteral("delayMs"), 150}}));
        {
            auto first = makeWalker(path);
            QSignalSpy listings(first.get(), &DriveWalker::listingRequested);
            QSignalSpy stored(first.get(), &DriveWalker::folderStored);
            first->start();
            QTRY_VERIFY_WITH_TIMEOUT(stored.size() >= 20, WalkTimeoutMs);
            storedBefore = spiedFolders(stored);
        }
        QVERIFY(m_session.client().clearFaults());
        QVERIFY(listedFolders(path) < m_folders);
        QVERIFY(m_session.client().armFault(QStringLiteral("status"), QStringLiteral("/adrive/v1.0/openFile/list"), 3,
                                            {{QStringLiteral("status"), 429},
                                             {QStringLiteral("body"), QStringLiteral(R"({"code": "TooManyRequests"})")}}));
        QVERIFY(m_session.client().armFault(QStringLiteral("delay"), QStringLiteral("/adrive/v1.0/openFile/list"), 1000,
                                            {{QStringLiteral("delayMs"), 150}}));
        auto second = makeWalker(path);
        QSignalSpy listings(second.get(), &DriveWalker::listingRequested);
        QSignalSpy stored(second.get(), &DriveWalker::folderStored);
        second->start();
        QTRY_VERIFY_WITH_TIMEOUT(stored.size() >= 5, WalkTimeoutMs);
        QVERIFY(second->isRunning());
        m_session.stop();
        QTest::qWait(1500);
        QVERIFY(m_session.restart());
        QTRY_VERIFY_WITH_TIMEOUT(!second->isRunning(), WalkTimeoutMs);
        QCOMPARE(indexedFiles(path), m_audioFiles);
        QCOMPARE(listedFolders(path), m_folders + 1);
        // Refused and broken requests are asked again; folders stored before the stop are not.
        QCOMPARE(spiedFolders(listings).intersect(storedBefore), QSet<QString>());
    }

    // A listing that is not JSON: the folder is skipped with a message naming it, the index keeps
    // what it held, and the next walk lists it again.
    void malformedListingSkipsTheFolderAndLosesNothing()
    {
        const qint64 before = indexedFiles(m_path);
        m_session.addFile(QStringLiteral("many/又一首.mp3"));
        QVERIFY(m_session.client().armFault(QStringLiteral("malformed"), QStringLiteral("/adrive/v1.0/openFile/list"), 1));
        auto walker = makeWalker(m_path);
        QSignalSpy problems(walker.get(), &DriveWalker::problem);
        walkToTheEnd(*walker);
        QCOMPARE(problems.size(), 1);
        const QString message = problems.first().first().toString();
        QVERIFY2(message.contains(QStringLiteral("“many”")) && message.contains(QStringLiteral("已跳过")), qPrintable(message));
        QCOMPARE(indexedFiles(m_path), before);
        walkToTheEnd(*walker);
        QCOMPARE(indexedFiles(m_path), before + 1);
    }
};

LUMORA_TEST_MAIN(DriveWalkerTest)
#include "tst_drive_walker.moc"
