#include "local_http_server.h"
#include "test_main.h"

#include "common/io_file_system.h"
#include "platform/download_cache.h"
#include "platform/paths.h"

#include <QCoroTask>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QThread>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Outcome
{
    QString path;
    QString error;
};

// Runs a download to its end; a DownloadCacheError becomes the outcome's error.
Outcome download(DownloadCache &cache, const QUrl &url, const QString &key)
{
    auto attempt = [](DownloadCache &c, QUrl u, QString k) -> QCoro::Task<Outcome> {
        try {
            const QString path = co_await c.downloadFile(u, k);
            co_return Outcome{path, {}};
        } catch (const DownloadCacheError &e) {
            co_return Outcome{{}, e.message()};
        }
    };
    return QCoro::waitFor(attempt(cache, url, key));
}

// Stores data under a key; a DownloadCacheError becomes the outcome's error.
Outcome store(DownloadCache &cache, const QByteArray &data, const QString &key)
{
    auto attempt = [](DownloadCache &c, QByteArray d, QString k) -> QCoro::Task<Outcome> {
        try {
            const QString path = co_await c.storeData(d, k, QStringLiteral("png"));
            co_return Outcome{path, {}};
        } catch (const DownloadCacheError &e) {
            co_return Outcome{{}, e.message()};
        }
    };
    return QCoro::waitFor(attempt(cache, data, key));
}

QByteArray body(int size, char fill)
{
    return QByteArray(size, fill);
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QJsonObject indexOn(const QString &path)
{
    return QJsonDocument::fromJson(contents(path)).object();
}

QStringList filesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden);
}

constexpr qint64 DayMs = 24LL * 3600 * 1000;

} // namespace

class DownloadCacheTest : public QObject
{
    Q_OBJECT

private:
    LocalHttpServer m_server;
    int m_cacheSerial = 0;

    // A fresh cache folder for every test, so tests never see each other's entries.
    QString nextCacheKey() { return QStringLiteral("testCache%1").arg(++m_cacheSerial); }

private Q_SLOTS:
    void initTestCase()
    {
        m_server.serve(QStringLiteral("/a.mp3"), body(300000, 'a'));
        m_server.serve(QStringLiteral("/b"), body(1000, 'b'));
        m_server.serve(QStringLiteral("/cut"), body(300000, 'c'), LocalHttpServer::Mode::CutMidBody);
        m_server.serve(QStringLiteral("/gone"), {}, LocalHttpServer::Mode::NotFound);
    }

    void folderIsMadeUnderTheCacheFolder()
    {
        IOFileSystem files(QStringLiteral("libCachedSongData"));
        QCOMPARE(files.directory(), Paths::cacheDir() + QStringLiteral("/libCachedSongData"));
        QVERIFY(QDir(files.directory()).exists());
        QDir(files.directory()).removeRecursively();
        QCOMPARE(files.createFile(QStringLiteral("x")), files.directory() + QStringLiteral("/x"));
        QVERIFY(QDir(files.directory()).exists());
        QVERIFY(!QFile::exists(files.directory() + QStringLiteral("/x")));
    }

    void storesLooksUpAndKeepsItsIndex()
    {
        const QString key = nextCacheKey();
        QString stored;
        {
            DownloadCache cache(key);
            QVERIFY(!cache.getFileFromCache(QStringLiteral("song1")));
            const Outcome first = download(cache, m_server.url(QStringLiteral("/a.mp3")), QStringLiteral("song1"));
            QVERIFY2(first.error.isEmpty(), qPrintable(first.error));
            stored = first.path;
            QVERIFY(stored.startsWith(cache.directory() + u'/'));
            QVERIFY(stored.endsWith(QLatin1String(".mp3")));
            QCOMPARE(contents(stored), body(300000, 'a'));
            QCOMPARE(cache.getFileFromCache(QStringLiteral("song1")), stored);

            // Downloading again under the key replaces the entry and its file.
            const Outcome second = download(cache, m_server.url(QStringLiteral("/b")), QStringLiteral("song1"));
            QVERIFY(second.error.isEmpty());
            QCOMPARE(cache.getFileFromCache(QStringLiteral("song1")), second.path);
            QCOMPARE(contents(second.path), body(1000, 'b'));
            QVERIFY(!QFile::exists(stored));
            stored = second.path;
        }
        DownloadCache reopened(key);
        QCOMPARE(reopened.getFileFromCache(QStringLiteral("song1")), stored);
    }

    // Progress names the growing part file, whose bytes so far are those announced; data stored
    // directly (a cover found in a song) becomes an entry like a download.
    void progressShowsThePartFileAndDataIsStored()
    {
        DownloadCache cache(nextCacheKey());
        qint64 lastReceived = 0;
        qint64 total = 0;
        bool partMatched = true;
        connect(&cache, &DownloadCache::downloadProgress, this,
                [&](const QString &key, const QString &part, qint64 received, qint64 size) {
                    QFile file(part);
                    partMatched = partMatched && key == QLatin1String("song") && received > lastReceived
                        && file.open(QIODevice::ReadOnly) && file.size() == received;
                    lastReceived = received;
                    total = size;
                });
        QVERIFY(download(cache, m_server.url(QStringLiteral("/a.mp3")), QStringLiteral("song")).error.isEmpty());
        QVERIFY(partMatched);
        QCOMPARE(lastReceived, 300000);
        QCOMPARE(total, 300000);

        const QString path = store(cache, body(10, 'p'), QStringLiteral("cover")).path;
        QVERIFY(path.endsWith(QLatin1String("/cover.png")));
        QCOMPARE(cache.getFileFromCache(QStringLiteral("cover")), path);
        QCOMPARE(contents(path), body(10, 'p'));
        QVERIFY(!store(cache, body(10, 'p'), QStringLiteral("../x")).error.isEmpty());
    }

    void staleAfterThirtyDays_data()
    {
        QTest::addColumn<qint64>("ageMs");
        QTest::addColumn<bool>("present");
        QTest::newRow("29 days") << 29 * DayMs << true;
        QTest::newRow("exactly 30 days") << 30 * DayMs << true;
        QTest::newRow("30 days and 1 ms") << 30 * DayMs + 1 << false;
    }

    void staleAfterThirtyDays()
    {
        QFETCH(qint64, ageMs);
        QFETCH(bool, present);
        const qint64 start = QDateTime::currentMSecsSinceEpoch();
        qint64 now = start;
        DownloadCache cache(nextCacheKey());
        cache.setClock([&now] { return now; });
        const QString path = download(cache, m_server.url(QStringLiteral("/b")), QStringLiteral("k")).path;
        QVERIFY(!path.isEmpty());
        now = start + ageMs;
        QCOMPARE(cache.getFileFromCache(QStringLiteral("k")).has_value(), present);
        QCOMPARE(QFile::exists(path), present);
    }

    void staleEntriesGoWhenTheCacheIsSetUp()
    {
        const QString key = nextCacheKey();
        QString path;
        {
            DownloadCache cache(key);
            const qint64 longAgo = QDateTime::currentMSecsSinceEpoch() - 31 * DayMs;
            cache.setClock([longAgo] { return longAgo; });
            path = download(cache, m_server.url(QStringLiteral("/b")), QStringLiteral("old")).path;
        }
        DownloadCache reopened(key);
        QTRY_VERIFY(!QFile::exists(path));
        QVERIFY(!reopened.getFileFromCache(QStringLiteral("old")));
    }

    void fileDeletedBehindTheCachesBackIsAbsent()
    {
        DownloadCache cache(nextCacheKey());
        const QString path = download(cache, m_server.url(QStringLiteral("/b")), QStringLiteral("k")).path;
        QVERIFY(QFile::remove(path));
        QVERIFY(!cache.getFileFromCache(QStringLiteral("k")));
        // The entry itself is gone: a file reappearing at the old place is not served.
        QFile again(path);
        QVERIFY(again.open(QIODevice::WriteOnly));
        again.close();
        QVERIFY(!cache.getFileFromCache(QStringLiteral("k")));
    }

    // A failed download leaves no file behind and does not disturb an earlier entry of the key.
    void failedDownloadsNeverEnterTheCache_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("connection closed mid-body") << QStringLiteral("/cut");
        QTest::newRow("HTTP 404") << QStringLiteral("/gone");
        QTest::newRow("nothing listening") << QString();
    }

    void failedDownloadsNeverEnterTheCache()
    {
        QFETCH(QString, path);
        DownloadCache cache(nextCacheKey());
        const QUrl url = path.isEmpty() ? QUrl(QStringLiteral("http://127.0.0.1:1/x")) : m_server.url(path);
        const Outcome fresh = download(cache, url, QStringLiteral("fresh"));
        QVERIFY(!fresh.error.isEmpty());
        QVERIFY(fresh.path.isEmpty());
        QVERIFY(!cache.getFileFromCache(QStringLiteral("fresh")));

        const QString kept = download(cache, m_server.url(QStringLiteral("/b")), QStringLiteral("kept")).path;
        QVERIFY(!download(cache, url, QStringLiteral("kept")).error.isEmpty());
        QCOMPARE(cache.getFileFromCache(QStringLiteral("kept")), kept);
        QCOMPARE(contents(kept), body(1000, 'b'));
        QTRY_COMPARE(filesIn(cache.directory()), (QStringList{QStringLiteral(".index.json"), QStringLiteral("kept")}));
    }

    void keysThatAreNoPlainIdentifierAreRefused_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("empty") << QString();
        QTest::newRow("dot") << QStringLiteral(".");
        QTest::newRow("dot dot") << QStringLiteral("..");
        QTest::newRow("parent path") << QStringLiteral("../escape");
        QTest::newRow("slash") << QStringLiteral("a/b");
        QTest::newRow("backslash") << QStringLiteral("a\\b");
        QTest::newRow("absolute") << QStringLiteral("/etc/passwd");
        QTest::newRow("newline") << QStringLiteral("a\nb");
        QTest::newRow("trailing newline") << QStringLiteral("a\n");
        QTest::newRow("nul") << QString(QChar(0)) + QStringLiteral("a");
        QTest::newRow("hidden, would hit the index") << QStringLiteral(".index.json");
        QTest::newRow("too long") << QString(201, u'a');
        QTest::newRow("non-ASCII") << QStringLiteral("歌");
    }

    void keysThatAreNoPlainIdentifierAreRefused()
    {
        QFETCH(QString, key);
        QVERIFY(!DownloadCache::isValidKey(key));
        DownloadCache cache(nextCacheKey());
        const int hitsBefore = m_server.totalHits();
        QVERIFY(!download(cache, m_server.url(QStringLiteral("/b")), key).error.isEmpty());
        QCOMPARE(m_server.totalHits(), hitsBefore);
        QVERIFY(!cache.getFileFromCache(key));
        QCOMPARE(filesIn(cache.directory()), QStringList());
    }

    void plainIdentifiersAreAccepted()
    {
        for (const QString &key : {QStringLiteral("5f3a9c0e1b2d"), QStringLiteral("A-b_c.1"), QString(200, u'z')})
            QVERIFY2(DownloadCache::isValidKey(key), qPrintable(key));
    }

    void emptyCacheRemovesEveryFile()
    {
        DownloadCache cache(nextCacheKey());
        QVERIFY(!download(cache, m_server.url(QStringLiteral("/a.mp3")), QStringLiteral("one")).path.isEmpty());
        QVERIFY(!download(cache, m_server.url(QStringLiteral("/b")), QStringLiteral("two")).path.isEmpty());
        QFile stray(cache.directory() + QStringLiteral("/untracked"));
        QVERIFY(stray.open(QIODevice::WriteOnly));
        stray.close();
        QCoro::waitFor(cache.emptyCache());
        QVERIFY(!cache.getFileFromCache(QStringLiteral("one")));
        QVERIFY(!cache.getFileFromCache(QStringLiteral("two")));
        QTRY_COMPARE(filesIn(cache.directory()), QStringList{QStringLiteral(".index.json")});
        // The cache keeps working afterwards.
        QVERIFY(!download(cache, m_server.url(QStringLiteral("/b")), QStringLiteral("three")).path.isEmpty());
        QVERIFY(cache.getFileFromCache(QStringLiteral("three")));
    }

    // Every finished file used to rewrite the whole index on the UI thread: N files, N writes of
    // up to N entries. Writes are now coalesced, and what is pending is written when the cache goes.
    void manyFinishedFilesWriteTheIndexAFewTimes()
    {
        constexpr int Files = 40;
        const QString key = nextCacheKey();
        QString indexPath;
        {
            DownloadCache cache(key);
            indexPath = cache.directory() + QStringLiteral("/.index.json");
            QSignalSpy saved(&cache, &DownloadCache::indexSaved);
            QElapsedTimer clock;
            clock.start();
            for (int i = 0; i < Files; ++i)
                QVERIFY(!download(cache, m_server.url(QStringLiteral("/b")), QStringLiteral("song%1").arg(i)).path.isEmpty());
            const qint64 pauses = clock.elapsed() / IndexFileWriter::Pause.count();
            QVERIFY2(saved.count() <= pauses + 1, qPrintable(QStringLiteral("%1 writes in %2 pauses").arg(saved.count()).arg(pauses)));
        }
        QCOMPARE(indexOn(indexPath).size(), Files);
        DownloadCache reopened(key);
        for (int i = 0; i < Files; ++i)
            QVERIFY(reopened.getFileFromCache(QStringLiteral("song%1").arg(i)));
    }

    // A process killed while it writes the index leaves the previous index whole.
    void killedWhileWritingKeepsAWholeIndex()
    {
        const QString path = Paths::cacheDir() + QStringLiteral("/killed/.index.json");
        QJsonObject old;
        old.insert(QStringLiteral("old"), QJsonObject{{QStringLiteral("file"), QStringLiteral("old")}});
        QCOMPARE(IndexFileWriter::write(path, old), QString());
        QJsonObject big;
        for (int i = 0; i < 100000; ++i)
            big.insert(QStringLiteral("song%1").arg(i), QJsonObject{{QStringLiteral("file"), QStringLiteral("song%1.mp3").arg(i)}});
        const pid_t writer = fork();
        QVERIFY(writer >= 0);
        if (writer == 0) {
            for (;;) {
                IndexFileWriter::write(path, big);
                IndexFileWriter::write(path, old);
            }
        }
        QThread::msleep(300);
        ::kill(writer, SIGKILL);
        QCOMPARE(::waitpid(writer, nullptr, 0), writer);
        const qsizetype entries = indexOn(path).size();
        QVERIFY2(entries == 1 || entries == big.size(), qPrintable(QString::number(entries)));
    }

    // What a killed run left behind goes at set-up: another process's part file, and a whole
    // file whose entry never reached the index. A file just stored, still waiting for its index,
    // and the entries stay.
    void leftoversOfEarlierRunsGoAtSetUp()
    {
        const QString key = nextCacheKey();
        QString kept;
        {
            DownloadCache cache(key);
            kept = download(cache, m_server.url(QStringLiteral("/b")), QStringLiteral("kept")).path;
        }
        const QString dir = QFileInfo(kept).path();
        const auto place = [&dir](const QString &name, qint64 ageSeconds) {
            const QString path = dir + u'/' + name;
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write("whole") != 5 || !file.flush())
                return QString();
            file.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime);
            return path;
        };
        const QString otherPart = place(QStringLiteral("x.1-1.part"), 0);
        const QString unindexed = place(QStringLiteral("lost.mp3"), 3600);
        const QString fresh = place(QStringLiteral("fresh.mp3"), 0);
        DownloadCache reopened(key);
        QTRY_VERIFY(!QFile::exists(otherPart) && !QFile::exists(unindexed));
        QVERIFY(QFile::exists(fresh));
        QCOMPARE(reopened.getFileFromCache(QStringLiteral("kept")), std::optional<QString>(kept));
    }

    // A played entry stays fresh past the stale period counted from its storing.
    void playsKeepAnEntryFresh()
    {
        DownloadCache cache(nextCacheKey());
        const qint64 start = QDateTime::currentMSecsSinceEpoch();
        qint64 now = start;
        cache.setClock([&now] { return now; });
        QVERIFY(!download(cache, m_server.url(QStringLiteral("/b")), QStringLiteral("played")).path.isEmpty());
        QVERIFY(!download(cache, m_server.url(QStringLiteral("/b")), QStringLiteral("idle")).path.isEmpty());
        now = start + 20 * DayMs;
        cache.recordPlay(QStringLiteral("played"));
        now = start + 40 * DayMs;
        QVERIFY(cache.getFileFromCache(QStringLiteral("played")));
        QVERIFY(!cache.getFileFromCache(QStringLiteral("idle")));
    }

    void entryLimitDropsTheOldest()
    {
        DownloadCache cache(nextCacheKey(), DownloadCache::DefaultStalePeriod, 2);
        qint64 now = QDateTime::currentMSecsSinceEpoch();
        cache.setClock([&now] { return now; });
        for (const QString key : {QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")}) {
            QVERIFY(!download(cache, m_server.url(QStringLiteral("/b")), key).path.isEmpty());
            now += 1000;
        }
        QVERIFY(!cache.getFileFromCache(QStringLiteral("first")));
        QVERIFY(cache.getFileFromCache(QStringLiteral("second")));
        QVERIFY(cache.getFileFromCache(QStringLiteral("third")));
    }
};

LUMORA_TEST_MAIN(DownloadCacheTest)
#include "download_cache_test.moc"
