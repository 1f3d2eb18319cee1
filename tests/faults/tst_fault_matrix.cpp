#include "platform/download_cache.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/settings_store.h"
#include "service/play_service.h"
#include "utils/play/song_info_file.h"
#include "utils/db/collection_db_operator.h"
#include "utils/db_util.h"
#include "utils/play_util.h"

#include "cloud_session.h"
#include "recording_toasts.h"
#include "ui_stall_probe.h"
#include "test_main.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUrl>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <csignal>
#include <cstdio>

using lumora::test::CloudSession;

namespace {
// How a row breaks the service: a fault of the stand-in's /dev/faults for `count` requests of
// `target` (a path, or "@address" for the song's stored download address).
struct Fault
{
    QString kind;
    QString target;
    int count = 1;
    QJsonObject details;
};

QJsonObject infoOf(const QString &songId)
{
    return QCoro::waitFor(SongInfoFile::read(songId)).value_or(QJsonObject());
}

// The request target (path and query) of a signed download address.
QString targetOf(const QString &address)
{
    const QUrl url(address);
    return url.path() + u'?' + url.query(QUrl::FullyEncoded);
}
// Starts a download into the cache; `failed` is set once it has ended, true when it threw.
// QCoro::waitFor cannot be used: it never returns when the awaited task throws.
void startDownload(DownloadCache &cache, const QUrl &address, const QString &key, std::optional<bool> &failed)
{
    [](DownloadCache &cache, QUrl address, QString key, std::optional<bool> &failed) -> QCoro::Task<> {
        try {
            auto download = cache.downloadFile(address, key);
            co_await std::move(download);
            failed = false;
        } catch (const DownloadCacheError &) {
            failed = true;
        }
    }(cache, address, key, failed);
}

// What a child run of this program does (LUMORA_FAULT_CHILD), to be killed or to fill the disk.
// It prints "ready" once its work is under way and a last line with its result.
void report(const QByteArray &line)
{
    std::fputs((line + '\n').constData(), stdout);
    std::fflush(stdout);
}

// Saves the settings again and again: a counter and a payload made from it.
int saveSettingsForever(const QString &file)
{
    storage().open(file);
    for (qint64 i = 0;; ++i) {
        storage().write(QStringLiteral("faultCounter"), i);
        storage().write(QStringLiteral("faultPayload"), QString(64 * 1024, QChar(char16_t(u'a' + i % 26))));
        storage().flush();
        if (i == 0)
            report("ready");
    }
}

// Adds playlists one after another to a drive's library file.
int writeDatabaseForever(const QString &settingsFile)
{
    storage().open(settingsFile);
    Settings::driveId.set(QStringLiteral("faultdrive"));
    DbUtil::init();
    for (qint64 i = 0;; ++i) {
        CollectionDbOperator::insert({{"collectionName", QStringLiteral("歌单 %1").arg(i)}, {"createTime", "2026-01-01 00:00:00"}});
        if (i == 0)
            report("ready " + DbUtil::getDbFilePath().toUtf8());
    }
}

// Downloads the song into the song cache under one key after another.
int downloadForever(const QUrl &address)
{
    DownloadCache cache(QStringLiteral("libCachedSongData"));
    for (qint64 i = 0;; ++i) {
        auto download = cache.downloadFile(address, QStringLiteral("song%1").arg(i));
        QCoro::waitFor(std::move(download));
        if (i == 0)
            report("ready " + cache.directory().toUtf8());
    }
}

// With files capped at 64 KiB: a song download and a settings save must fail whole, and the
// song cached before the cap stays in the index.
int fillTheDisk(const QUrl &address, const QString &settingsFile)
{
    std::signal(SIGXFSZ, SIG_IGN);
    storage().open(settingsFile);
    storage().write(QStringLiteral("faultCounter"), 1);
    storage().flush();
    QByteArray result;
    {
        DownloadCache cache(QStringLiteral("libCachedSongData"));
        std::optional<bool> failed;
        startDownload(cache, address, QStringLiteral("before"), failed);
        while (!failed)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const rlimit cap{64 * 1024, 64 * 1024};
        setrlimit(RLIMIT_FSIZE, &cap);
        failed.reset();
        startDownload(cache, address, QStringLiteral("song"), failed);
        while (!failed)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        result += *failed ? "download failed;" : "download stored;";
        result += cache.getFileFromCache(QStringLiteral("song")) ? "entry;" : "no entry;";
        result += QByteArray::number(QDir(cache.directory()).entryList({"*.part"}, QDir::Files | QDir::Hidden).size()) + " parts;";
    } // the index is written as the cache goes
    DownloadCache reopened(QStringLiteral("libCachedSongData"));
    const std::optional<QString> before = reopened.getFileFromCache(QStringLiteral("before"));
    result += before && QFileInfo(*before).size() > 64 * 1024 ? "earlier song kept;" : "earlier song lost;";
    QSignalSpy failed(&storage(), &SettingsStore::saveFailed);
    storage().write(QStringLiteral("faultPayload"), QString(256 * 1024, u'x'));
    storage().flush();
    QCoreApplication::processEvents();
    result += failed.isEmpty() ? "settings saved" : "settings refused";
    report(result);
    return 0;
}

// As an unprivileged user (the tests run as root, whom file modes do not stop): the library
// file read-only ("readonlyDatabase"), or the whole documents folder ("readonlyDocuments"). The files are made
// first, as root; then the playlists must still read, and a new playlist and a settings save
// must fail with a message and change nothing.
int writeWithoutPermission(const QByteArray &what, const QString &documents)
{
    const QString settingsFile = documents + QStringLiteral("/LumoraSettings.json");
    storage().open(settingsFile);
    Settings::driveId.set(QStringLiteral("faultdrive"));
    storage().flush();
    CollectionDbOperator::insert({{"collectionName", QStringLiteral("歌单")}, {"createTime", "2026-01-01 00:00:00"}});
    DbUtil::close();
    const QString library = DbUtil::getDbFilePath();
    const auto bytesOf = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray libraryBefore = bytesOf(library);
    const QByteArray settingsBefore = bytesOf(settingsFile);
    constexpr uid_t Nobody = 65534;
    const QString libraryFolder = DbUtil::getDbFileFolder();
    for (const QString &path : {documents, documents + QStringLiteral("/lum"), libraryFolder, settingsFile, settingsFile + QStringLiteral(".bak")})
        (void)::chown(QFile::encodeName(path).constData(), what == "readonlyDatabase" ? Nobody : 0, Nobody);
    if (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)
        return 3;

    QByteArray result;
    result += CollectionDbOperator::getCollectionListFromDb().size() == 1 ? "playlists read;" : "playlists lost;";
    try {
        CollectionDbOperator::insert({{"collectionName", QStringLiteral("新歌单")}, {"createTime", "2026-01-01 00:00:00"}});
        result += "playlist added;";
    } catch (const DbError &error) {
        result += error.message().isEmpty() ? "playlist refused silently;" : "playlist refused;";
    }
    QSignalSpy failed(&storage(), &SettingsStore::saveFailed);
    storage().write(QStringLiteral("faultCounter"), 2);
    storage().flush();
    QCoreApplication::processEvents();
    result += failed.isEmpty() ? "settings saved;" : failed.first().first().toString().isEmpty() ? "settings refused silently;" : "settings refused;";
    result += bytesOf(library) == libraryBefore ? "library unchanged" : "library changed";
    result += bytesOf(settingsFile) == settingsBefore || what == "readonlyDatabase" ? "" : ";settings file changed";
    report(result);
    return 0;
}

int runChild(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QByteArray mode = qgetenv("LUMORA_FAULT_CHILD");
    const QString argument = qEnvironmentVariable("LUMORA_FAULT_ARG");
    if (mode == "settings")
        return saveSettingsForever(argument);
    if (mode == "database")
        return writeDatabaseForever(argument);
    if (mode == "download")
        return downloadForever(QUrl(argument));
    if (mode == "readonlyDatabase" || mode == "readonlyDocuments")
        return writeWithoutPermission(mode, argument);
    if (mode == "diskfull")
        return fillTheDisk(QUrl(argument), qEnvironmentVariable("LUMORA_FAULT_SETTINGS"));
    return 2;
}

// Starts a child run; its "ready" line has come by the time this returns (or the child failed).
// The child's caches go to `cacheDir`, apart from this run's.
std::unique_ptr<QProcess> startChild(const QByteArray &mode, const QString &argument, const QString &cacheDir,
                                     QString *readyLine)
{
    auto child = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LUMORA_FAULT_CHILD"), QString::fromLatin1(mode));
    env.insert(QStringLiteral("LUMORA_FAULT_ARG"), argument);
    env.insert(QStringLiteral("LUMORA_CACHE_DIR"), cacheDir);
    child->setProcessEnvironment(env);
    child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child->start(QCoreApplication::applicationFilePath(), {});
    QString line;
    while (child->waitForReadyRead(60000) || child->canReadLine()) {
        line = QString::fromUtf8(child->readLine()).trimmed();
        if (line.startsWith(QLatin1String("ready")))
            break;
    }
    *readyLine = line;
    return child;
}

void killAtRandom(QProcess &child)
{
    QTest::qWait(50 + int(QRandomGenerator::global()->bounded(400)));
    ::kill(pid_t(child.processId()), SIGKILL);
    child.waitForFinished(30000);
}
} // namespace

Q_DECLARE_METATYPE(QList<Fault>)

// Every kind of fault the player meets, against the real PlayUtil, HTTP client and stand-in:
// what the user is told, that the UI thread kept turning, and that nothing stored was lost.
class FaultMatrixTest : public QObject
{
    Q_OBJECT
    CloudSession m_cloud;
    RecordingToasts m_toasts;
    PlayService *m_player = nullptr;
    PlayUtil *m_playUtil = nullptr;
    std::unique_ptr<UiStallProbe> m_probe;
    QHash<QString, PlayUtil::Entry> m_entries;
    // The virtual machine the suite runs on pauses each of its CPUs for about 100 ms at times
    // (a thread that only sleeps in poll() sees it too, and the thread's schedstat cannot show
    // it). Rows that stream songs run long enough to meet such a pause and allow for it; every
    // other row keeps the 100 ms bound.
    static constexpr qint64 HostPauseMs = 150;
    qint64 m_allowedStallMs = 100;

    PlayUtil::Entry entryOf(const QString &name)
    {
        if (m_entries.contains(name))
            return m_entries.value(name);
        const QJsonObject found = m_cloud.drivePost(
            QStringLiteral("/adrive/v1.0/openFile/search"),
            QJsonObject{{"drive_id", Settings::driveId.get()}, {"query", QStringLiteral("name = '%1'").arg(name)}});
        const QJsonObject item = found.value("items").toArray().first().toObject();
        const PlayUtil::Entry entry{{"songId", item.value("file_id")}, {"songName", name}, {"fileSize", item.value("size")},
                                    {"fileExtension", "mp3"}, {"createTime", item.value("created_at")}};
        m_entries.insert(name, entry);
        return entry;
    }
    QString idOf(const QString &name) { return entryOf(name).value("songId").toString(); }
    QString freshAddressOf(const QString &name)
    {
        return m_cloud.drivePost(QStringLiteral("/adrive/v1.0/openFile/getDownloadUrl"),
                                 QJsonObject{{"drive_id", Settings::driveId.get()}, {"file_id", idOf(name)}})
            .value("url").toString();
    }

    void arm(const QList<Fault> &faults, const QString &songId)
    {
        for (const Fault &fault : faults) {
            const QString target = fault.target == QLatin1String("@address")
                ? targetOf(infoOf(songId).value("songUrl").toString()) : fault.target;
            QVERIFY(m_cloud.client().armFault(fault.kind, target, fault.count, fault.details));
        }
    }

    // Plays the queue [name, "other.mp3"] from its first entry, from the stand-in (no cached audio).
    void startStreaming(const QString &name)
    {
        m_allowedStallMs = 100 + HostPauseMs;
        QCoro::waitFor(m_playUtil->songCacheManager()->emptyCache());
        m_probe->restart(); // emptying the cache is the test's own doing
        m_playUtil->startNewQueue({entryOf(name), entryOf(QStringLiteral("other.mp3"))}, 0);
    }

    // Plays the song until its information file holds its tags and a download address.
    void prime(const QString &name)
    {
        startStreaming(name);
        QTRY_VERIFY_WITH_TIMEOUT(m_playUtil->isPlaying() && m_playUtil->position() > 0, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(infoOf(idOf(name)).contains("lyric"), 30000);
        m_player->stop();
    }

private Q_SLOTS:
    void initTestCase()
    {
        qRegisterMetaType<QList<Fault>>();
        qputenv("LUMORA_MPV_AO", "null");
        std::setlocale(LC_NUMERIC, "C");
        QVERIFY(m_cloud.start());
        QVERIFY(!m_cloud.addTone(QStringLiteral("long.mp3"), QStringLiteral("长歌"), QStringLiteral("歌手"), 60).isEmpty());
        QVERIFY(!m_cloud.addTone(QStringLiteral("other.mp3"), QStringLiteral("另一首"), QStringLiteral("歌手"), 60).isEmpty());
        QVERIFY(!m_cloud.signIn().isEmpty());
        QVERIFY(m_cloud.linkDrive());
        m_player = new PlayService;
        QVERIFY(m_player->init());
        m_playUtil = new PlayUtil(m_player);
        m_playUtil->onInit();
        m_probe = std::make_unique<UiStallProbe>();
        prime(QStringLiteral("long.mp3"));
        prime(QStringLiteral("other.mp3"));
    }

    void cleanupTestCase()
    {
        m_probe.reset();
        delete m_playUtil;
        delete m_player;
    }

    void init()
    {
        QVERIFY(m_cloud.client().clearFaults());
        m_toasts.texts.clear();
        m_probe->restart();
    }

    void cleanup()
    {
        const QString stall = m_probe->describe();
        QVERIFY(m_cloud.client().clearFaults());
        QVERIFY2(m_probe->longestStallMs() < m_allowedStallMs, qPrintable(stall));
        m_allowedStallMs = 100;
    }

    // A song whose stored address is stale asks the drive for a new one, with a drive token that
    // must first be renewed at the account server: each row breaks that chain somewhere.
    void accountAndDriveFaults_data()
    {
        QTest::addColumn<QList<Fault>>("faults");
        QTest::addColumn<bool>("serverDown");
        QTest::addColumn<QStringList>("toasts");
        const QString refresh = QStringLiteral("/aliYunDriveAccessToken");
        const QStringList none;
        const QStringList connection{QStringLiteral("连接异常")};
        QTest::newRow("account server down") << QList<Fault>() << true << connection;
        QTest::newRow("account server slow (10 s)")
            << QList<Fault>{{"delay", refresh, 1, {{"delayMs", 10000}}}} << false << none;
        QTest::newRow("account server resets mid-reply")
            << QList<Fault>{{"reset", refresh, 1, {{"afterBytes", 20}}}} << false << connection;
        QTest::newRow("account server 500")
            << QList<Fault>{{"status", refresh, 1, {{"status", 500}, {"body", R"({"code":500,"msg":"boom","data":null})"}}}}
            << false << QStringList{QStringLiteral("服务端异常")};
        QTest::newRow("account server malformed JSON") << QList<Fault>{{"malformed", refresh}} << false
                                                       << QStringList{QStringLiteral("未知错误")};
        QTest::newRow("account reply without the drive token")
            << QList<Fault>{{"dropField", refresh, 1, {{"field", "accessToken"}}}} << false << QStringList{QStringLiteral("未知错误")};
        QTest::newRow("drive token expired (refresh path)") << QList<Fault>() << false << none;
        QTest::newRow("drive token refresh refused")
            << QList<Fault>{{"status", refresh, 1, {{"status", 200}, {"body", R"({"code":601,"msg":"刷新失败","data":null})"}}}}
            << false << QStringList{QStringLiteral("刷新失败")};
        QTest::newRow("drive answers 500")
            << QList<Fault>{{"status", "/adrive/v1.0/openFile/getDownloadUrl", 1,
                             {{"status", 500}, {"body", R"({"code":"InternalError","message":"boom"})"}}}}
            << false
            << QStringList{QStringLiteral("阿里云盘响应异常:InternalError")};
        QTest::newRow("drive reply without url")
            << QList<Fault>{{"dropField", "/adrive/v1.0/openFile/getDownloadUrl", 1, {{"field", "url"}}}} << false
            << QStringList{QStringLiteral("歌曲加载失败")};
    }
    void accountAndDriveFaults()
    {
        QFETCH(QList<Fault>, faults);
        QFETCH(bool, serverDown);
        QFETCH(QStringList, toasts);
        const QString songId = idOf(QStringLiteral("long.mp3"));
        const QString signInToken = Settings::token.get();
        const QString driveId = Settings::driveId.get();
        const QString driveToken = Settings::aliYunAccessToken.get();
        QCoro::waitFor(SongInfoFile::update(songId, QJsonObject{{"songUrlGetTime", 0.0}}));
        Settings::aliYunDriveTokenTime.set(0.0);
        arm(faults, songId);
        if (serverDown) {
            m_cloud.stop();
            m_probe->restart(); // stopping the service waits for its workers on this thread
        }
        startStreaming(QStringLiteral("long.mp3"));
        if (toasts.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(m_playUtil->isPlaying() && m_playUtil->position() > 0, 60000);
            QVERIFY(Settings::aliYunDriveTokenTime.get() > 0);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(m_playUtil->loadFailed(), 60000);
            QTRY_COMPARE_WITH_TIMEOUT(m_toasts.texts, toasts, 5000);
        }
        // The drive token is the one before or a renewed one (the play below shows it works).
        QVERIFY(!Settings::aliYunAccessToken.get().isEmpty());
        if (!m_toasts.texts.isEmpty() && faults.value(0).target == QLatin1String("/aliYunDriveAccessToken"))
            QCOMPARE(Settings::aliYunAccessToken.get(), driveToken);
        QCOMPARE(m_playUtil->currentSongId(), songId);
        QCOMPARE(Settings::token.get(), signInToken);
        QCOMPARE(Settings::driveId.get(), driveId);
        QVERIFY(Settings::isAliYunLogin.get());
        QCOMPARE(infoOf(songId).value("songTitle").toString(), QStringLiteral("长歌"));
        if (serverDown) {
            const QString stall = m_probe->describe();
            const qint64 longest = m_probe->longestStallMs();
            QVERIFY(m_cloud.restart());
            m_probe->restart();
            QVERIFY2(longest < m_allowedStallMs, qPrintable(stall));
        }
        // Once the service is back the same song plays with one press.
        if (m_playUtil->loadFailed()) {
            m_playUtil->playOrPause();
            QTRY_VERIFY_WITH_TIMEOUT(m_playUtil->isPlaying() && m_playUtil->position() > 0, 60000);
        }
        m_player->stop();
    }

    // The stream of the playing song breaks; the player heals it or stops on the song with the
    // load-failure message, and never moves on to the next song by itself.
    void streamFaults_data()
    {
        QTest::addColumn<QList<Fault>>("faults");
        QTest::addColumn<bool>("heals");
        const QJsonObject early{{"afterBytes", 96 * 1024}};
        QTest::newRow("address expired before play") << QList<Fault>{{"expire", "@address"}} << true;
        QTest::newRow("address expired mid-play")
            << QList<Fault>{{"reset", "@address", 1, early}, {"expire", "@address", 1000}} << true;
        QTest::newRow("connection reset mid-stream") << QList<Fault>{{"reset", "@address", 1, early}} << true;
        QTest::newRow("every address refused")
            << QList<Fault>{{"reset", "/files/", 1, early}, {"expire", "/files/", 1000}} << false;
    }
    void streamFaults()
    {
        QFETCH(QList<Fault>, faults);
        QFETCH(bool, heals);
        const QString songId = idOf(QStringLiteral("long.mp3"));
        arm(faults, songId);
        QSignalSpy buffering(&m_playUtil->isBuffering, &framework::ObservableBase::changed);
        startStreaming(QStringLiteral("long.mp3"));
        if (heals) {
            // Plays on past the break (96 KiB is about 6 s of the tone).
            QTRY_VERIFY_WITH_TIMEOUT(m_playUtil->position() > 9000, 60000);
            QCOMPARE(m_toasts.texts, QStringList());
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(m_playUtil->loadFailed(), 60000);
            QCOMPARE(m_toasts.texts, QStringList{QStringLiteral("歌曲加载失败")});
            QVERIFY(!m_playUtil->isPlaying());
            QVERIFY(!m_playUtil->isBuffering());
        }
        QCOMPARE(m_playUtil->currentSongId(), songId);
        QCOMPARE(m_playUtil->currentPlayIndex(), 0);
        // The info file is whole and keeps the song's tags.
        const QJsonObject info = infoOf(songId);
        QCOMPARE(info.value("songTitle").toString(), QStringLiteral("长歌"));
        QVERIFY(!info.value("songUrl").toString().isEmpty());
        m_player->stop();
    }

    // The program killed while it saves settings, writes the library file or downloads a song:
    // what the next run finds is whole.
    void killedRunLeavesEverythingWhole_data()
    {
        QTest::addColumn<QByteArray>("mode");
        QTest::newRow("kill -9 while saving settings") << QByteArray("settings");
        QTest::newRow("kill -9 while writing the database") << QByteArray("database");
        QTest::newRow("kill -9 while a song downloads") << QByteArray("download");
    }
    void killedRunLeavesEverythingWhole()
    {
        QFETCH(QByteArray, mode);
        const QTemporaryDir dir;
        const QString settingsFile = dir.filePath(QStringLiteral("settings.json"));
        const QString argument = mode == "download" ? freshAddressOf(QStringLiteral("long.mp3")) : settingsFile;
        QString ready;
        const std::unique_ptr<QProcess> child = startChild(mode, argument, dir.filePath(QStringLiteral("cache")), &ready);
        QVERIFY2(ready.startsWith(QLatin1String("ready")), qPrintable(ready));
        killAtRandom(*child);
        QCOMPARE(child->exitStatus(), QProcess::CrashExit);
        m_probe->restart(); // the checks below read the files on this thread on purpose

        if (mode == "settings") {
            SettingsStore store;
            store.open(settingsFile);
            const qint64 counter = store.read(QStringLiteral("faultCounter")).toLongLong();
            QCOMPARE(store.read(QStringLiteral("faultPayload")).toString(), QString(64 * 1024, QChar(char16_t(u'a' + counter % 26))));
        } else if (mode == "database") {
            const QString path = ready.section(u' ', 1);
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("killed"));
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery check(db);
            QVERIFY(check.exec(QStringLiteral("PRAGMA integrity_check")) && check.next());
            QCOMPARE(check.value(0).toString(), QStringLiteral("ok"));
            QVERIFY(check.exec(QStringLiteral("SELECT count(*) FROM collection")) && check.next());
            QVERIFY(check.value(0).toInt() >= 1);
            check.finish();
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("killed"));
        } else {
            // The index is whole, and every entry in it is the whole song.
            const QString folder = ready.section(u' ', 1);
            // A run killed before its index reached the disk leaves no index: no entry is served.
            QFile index(folder + QStringLiteral("/.index.json"));
            const QJsonObject entries = index.open(QIODevice::ReadOnly)
                ? QJsonDocument::fromJson(index.readAll()).object() : QJsonObject();
            const qint64 size = QFileInfo(m_cloud.musicDir() + QStringLiteral("/long.mp3")).size();
            for (const QJsonValue &entry : entries)
                QCOMPARE(QFileInfo(folder + u'/' + entry.toObject().value("file").toString()).size(), size);
        }
    }

    void diskFullWhileCaching()
    {
        const QTemporaryDir dir;
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LUMORA_FAULT_CHILD"), QStringLiteral("diskfull"));
        env.insert(QStringLiteral("LUMORA_FAULT_ARG"), freshAddressOf(QStringLiteral("long.mp3")));
        env.insert(QStringLiteral("LUMORA_FAULT_SETTINGS"), dir.filePath(QStringLiteral("settings.json")));
        env.insert(QStringLiteral("LUMORA_CACHE_DIR"), dir.filePath(QStringLiteral("cache")));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(120000));
        // The last line is the child's result; its log lines come before it.
        QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()).trimmed().section(u'\n', -1),
                 QStringLiteral("download failed;no entry;0 parts;earlier song kept;settings refused"));
        // The settings saved before the disk filled are still there.
        SettingsStore store;
        store.open(dir.filePath(QStringLiteral("settings.json")));
        QCOMPARE(store.read(QStringLiteral("faultCounter")).toLongLong(), 1);
        m_probe->restart();
    }

    // A cache folder that cannot be made: the download fails with an error, nothing is stored,
    // and a streamed song still plays.
    void unwritableCacheFolder()
    {
        QFile blocker(Paths::cacheDir() + QStringLiteral("/faultBlocked"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        DownloadCache cache(QStringLiteral("faultBlocked"));
        std::optional<bool> failed;
        startDownload(cache, QUrl(freshAddressOf(QStringLiteral("long.mp3"))), QStringLiteral("song"), failed);
        QTRY_VERIFY_WITH_TIMEOUT(failed.has_value(), 30000);
        QVERIFY(*failed);
        QVERIFY(!cache.getFileFromCache(QStringLiteral("song")));
        QVERIFY(QFileInfo(blocker.fileName()).isFile());
    }

    // The library file, or the whole documents folder, cannot be written (a child run as an
    // unprivileged user): the playlists still read, writes fail with a message, nothing changes.
    void unwritableDocuments_data()
    {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("database read-only") << QByteArray("readonlyDatabase")
                                            << QStringLiteral("playlists read;playlist refused;settings saved;library unchanged");
        QTest::newRow("documents folder unwritable") << QByteArray("readonlyDocuments")
                                                     << QStringLiteral("playlists read;playlist refused;settings refused;library unchanged");
    }
    void unwritableDocuments()
    {
        QFETCH(QByteArray, mode);
        QFETCH(QString, outcome);
        const QTemporaryDir dir;
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                                      | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup));
        const QString documents = dir.filePath(QStringLiteral("Documents"));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LUMORA_FAULT_CHILD"), QString::fromLatin1(mode));
        env.insert(QStringLiteral("LUMORA_FAULT_ARG"), documents);
        env.insert(QStringLiteral("LUMORA_DOCUMENTS_DIR"), documents);
        env.insert(QStringLiteral("LUMORA_CACHE_DIR"), dir.filePath(QStringLiteral("cache")));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(120000));
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()).trimmed().section(u'\n', -1), outcome);
        m_probe->restart();
    }

    // A song's information file that is not JSON: the song plays and the file is written anew, whole.
    void corruptSongInformationFile()
    {
        const QString songId = idOf(QStringLiteral("other.mp3"));
        QFile file(SongInfoFile::pathOf(songId));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("{\"songTitle\": \"另一");
        file.close();
        startStreaming(QStringLiteral("other.mp3"));
        QTRY_VERIFY_WITH_TIMEOUT(m_playUtil->isPlaying() && m_playUtil->position() > 0, 60000);
        QTRY_COMPARE_WITH_TIMEOUT(infoOf(songId).value("songTitle").toString(), QStringLiteral("另一首"), 30000);
        QVERIFY(QJsonDocument::fromJson([&] { file.open(QIODevice::ReadOnly); return file.readAll(); }()).isObject());
        QCOMPARE(m_toasts.texts, QStringList());
        m_player->stop();
    }

    // The settings file unreadable: its backup serves; with both unreadable the run starts empty
    // and the unreadable file is kept aside.
    void corruptSettingsFile_data()
    {
        QTest::addColumn<bool>("backupGood");
        QTest::newRow("settings corrupt, backup good") << true;
        QTest::newRow("settings and backup corrupt") << false;
    }
    void corruptSettingsFile()
    {
        QFETCH(bool, backupGood);
        const QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.json"));
        {
            SettingsStore store;
            store.open(path);
            store.write(QStringLiteral("playMode"), 2);
            store.flush();
        }
        const QByteArray broken = "{\"playMode\": 2, \"vol";
        QFile main(path);
        QVERIFY(main.open(QIODevice::WriteOnly | QIODevice::Truncate));
        main.write(broken);
        main.close();
        if (!backupGood) {
            QFile backup(path + QStringLiteral(".bak"));
            QVERIFY(backup.open(QIODevice::WriteOnly | QIODevice::Truncate));
            backup.write("\x00\x01");
            backup.close();
        }
        SettingsStore store;
        store.open(path);
        store.flush();
        if (backupGood) {
            QCOMPARE(store.read(QStringLiteral("playMode")).toLongLong(), 2);
        } else {
            QVERIFY(!store.read(QStringLiteral("playMode")).isValid());
            QFile aside(path + QStringLiteral(".corrupt"));
            QVERIFY(aside.open(QIODevice::ReadOnly));
            QCOMPARE(aside.readAll(), broken);
        }
        // The file is whole again.
        QVERIFY(main.open(QIODevice::ReadOnly));
        QVERIFY(QJsonDocument::fromJson(main.readAll()).isObject());
    }

    // A library file that is not a database: the operators fail with a message, and the file is
    // left as it was for the user to keep.
    void corruptDatabaseFile()
    {
        DbUtil::close();
        const QString path = DbUtil::getDbFilePath();
        QFile::rename(path, path + QStringLiteral(".good"));
        const QByteArray garbage(8192, '\x5a');
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(garbage);
        file.close();
        QString message;
        try {
            CollectionDbOperator::getCollectionListFromDb();
        } catch (const DbError &error) {
            message = error.message();
        }
        QVERIFY2(!message.isEmpty(), "a corrupt library file must fail with a message");
        DbUtil::close();
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), garbage);
        file.close();
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::rename(path + QStringLiteral(".good"), path));
        CollectionDbOperator::getCollectionListFromDb();
    }

    // Ids and names from outside shaped like paths, SQL or control characters: refused or kept as
    // plain text, never a path or a statement.
    void hostileIdsAndNames_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("folderName"); // may name a drive's folder
        QTest::newRow("../x") << QStringLiteral("../x") << false;
        QTest::newRow("a/b") << QStringLiteral("a/b") << false;
        QTest::newRow("SQL quote") << QStringLiteral("x'); DROP TABLE collection; --") << true;
        QTest::newRow("control characters") << QStringLiteral("a\nb\x01c") << false;
    }
    void hostileIdsAndNames()
    {
        QFETCH(QString, text);
        QFETCH(bool, folderName);
        // As a song id: the load is refused with the load-failure message and nothing is written
        // outside the caches' folders.
        PlayUtil::Entry entry = entryOf(QStringLiteral("other.mp3"));
        entry.insert("songId", text);
        m_playUtil->startNewQueue({entry}, 0);
        QTRY_VERIFY_WITH_TIMEOUT(m_playUtil->loadFailed(), 30000);
        QCOMPARE(m_toasts.texts, QStringList{QStringLiteral("歌曲加载失败")});
        QVERIFY(!QFileInfo::exists(SongInfoFile::folder() + QStringLiteral("/../x")));
        // As a playlist name: stored and read back as the same text, the table intact.
        const qint64 before = CollectionDbOperator::getCollectionListFromDb().size();
        CollectionDbOperator::insert({{"collectionName", text}, {"createTime", "2026-01-01 00:00:00"}});
        const QList<Collection> after = CollectionDbOperator::getCollectionListFromDb();
        QCOMPARE(after.size(), before + 1);
        QVERIFY(std::ranges::any_of(after, [&text](const Collection &c) { return c.collectionName == text; }));
        // As a drive id: a folder of its own only when it cannot step out of its parent.
        QCOMPARE(DbUtil::isPlainDriveId(text), folderName);
    }

    // Moving to the next song while a network stream plays: the stream is torn down in the
    // player's own thread, the UI thread never waits for it.
    void switchSongsWhileStreaming()
    {
        QSignalSpy opened(m_player, &PlayService::durationChanged);
        startStreaming(QStringLiteral("long.mp3"));
        for (int i = 1; i <= 6; ++i) {
            QTRY_VERIFY_WITH_TIMEOUT(!opened.isEmpty() && m_player->isPlaying() && m_player->position() > 1000, 60000);
            opened.clear();
            m_playUtil->nextSong();
            QTRY_COMPARE_WITH_TIMEOUT(m_playUtil->currentPlayIndex(), i % 2, 30000);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!opened.isEmpty() && m_player->isPlaying() && m_player->position() > 0, 60000);
        QVERIFY2(m_toasts.texts.isEmpty(), qPrintable(m_toasts.texts.join(u'|')));
        m_player->stop();
    }

    // A thousand presses of "next" in ten seconds while streaming: no crash, one song loaded at
    // the end, the player idle or playing it, and the UI thread never held up.
    void thousandNextPresses()
    {
        startStreaming(QStringLiteral("long.mp3"));
        QTRY_VERIFY_WITH_TIMEOUT(m_playUtil->isPlaying(), 60000);
        m_probe->restart();
        for (int i = 0; i < 1000; ++i) {
            m_playUtil->nextSong();
            QTest::qWait(10);
        }
        const QString last = m_playUtil->currentSongId();
        QTRY_VERIFY_WITH_TIMEOUT(m_playUtil->isPlaying() && m_playUtil->position() > 0, 60000);
        QCOMPARE(m_playUtil->currentSongId(), last);
        QCOMPARE(m_playUtil->currentPlayIndex(), 0); // an even number of presses through two songs
        QCOMPARE(m_toasts.texts, QStringList());
        m_player->stop();
    }
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet("LUMORA_FAULT_CHILD"))
        return runChild(argc, argv);
    return lumora::test::runIsolated(argc, argv, [] { return static_cast<QObject *>(new FaultMatrixTest); });
}
#include "tst_fault_matrix.moc"
