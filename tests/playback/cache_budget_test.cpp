#include "local_http_server.h"
#include "test_main.h"

#include "platform/cache_budget.h"
#include "platform/cache_eviction.h"
#include "platform/download_cache.h"
#include "platform/paths.h"

#include <QCoroTask>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSignalSpy>

Q_DECLARE_METATYPE(QList<CachedSong>)

namespace {
constexpr qint64 HourMs = 3600LL * 1000;
constexpr qint64 DayMs = 24 * HourMs;
constexpr qint64 Now = 1000 * DayMs;

CachedSong song(const char *key, double daysAgo, double weight, qint64 bytes = 100)
{
    return {QString::fromLatin1(key), bytes, Now - qint64(daysAgo * DayMs), weight};
}

QString download(DownloadCache &cache, const QUrl &url, const QString &key)
{
    auto attempt = [](DownloadCache &c, QUrl u, QString k) -> QCoro::Task<QString> {
        try {
            co_return co_await c.downloadFile(u, k);
        } catch (const DownloadCacheError &) {
            co_return QString();
        }
    };
    return QCoro::waitFor(attempt(cache, url, key));
}
} // namespace

// Which songs leave the cache first, and a budget holding song and side caches under one cap.
class CacheBudgetTest : public QObject
{
    Q_OBJECT
    LocalHttpServer m_server;

private Q_SLOTS:
    void initTestCase() { m_server.serve(QStringLiteral("/song.mp3"), QByteArray(100000, 's')); }

    void evictionOrder_data()
    {
        QTest::addColumn<QList<CachedSong>>("songs");
        QTest::addColumn<qint64>("toFree");
        QTest::addColumn<QStringList>("keep");
        QTest::addColumn<QStringList>("expected");
        const QList<CachedSong> onceEach{song("recent", 0.1, 1), song("old", 9, 1), song("middle", 2, 1)};
        QTest::newRow("played once each: least recent first") << onceEach << qint64(150) << QStringList()
                                                             << QStringList{"old", "middle"};
        QTest::newRow("nothing to free") << onceEach << qint64(0) << QStringList() << QStringList();
        QTest::newRow("a favourite of last week outlasts a song heard once today")
            << QList<CachedSong>{song("favourite", 12, 5), song("once", 0.05, 1)} << qint64(1) << QStringList()
            << QStringList{"once"};
        QTest::newRow("a favourite unplayed for two months has faded")
            << QList<CachedSong>{song("faded", 90, 8), song("yesterday", 1, 1)} << qint64(1) << QStringList()
            << QStringList{"faded"};
        QTest::newRow("stored ahead, never played: first of all")
            << QList<CachedSong>{song("heard", 30, 1), song("ahead", 0, 0)} << qint64(1) << QStringList()
            << QStringList{"ahead"};
        QTest::newRow("kept songs are never chosen, even when not enough is freed")
            << onceEach << qint64(1000) << QStringList{"old", "recent"} << QStringList{"middle"};
        QTest::newRow("stops once enough is free, large songs counted by size")
            << QList<CachedSong>{song("big", 9, 1, 5000), song("small", 8, 1, 10)} << qint64(4000) << QStringList()
            << QStringList{"big"};
    }

    void evictionOrder()
    {
        QFETCH(QList<CachedSong>, songs);
        QFETCH(qint64, toFree);
        QFETCH(QStringList, keep);
        QFETCH(QStringList, expected);
        QCOMPARE(chooseEvictions(songs, toFree, QSet<QString>(keep.begin(), keep.end()), Now), expected);
    }

    void playsAddUpAndFade()
    {
        QCOMPARE(CacheValue::afterPlay(0, 0, 0), 1.0);
        // One half-life later a weight of 4 counts 2, and the play adds one.
        QCOMPARE(CacheValue::afterPlay(4, 0, CacheValue::HalfLife.count()), 3.0);
        QCOMPARE(CacheValue::log2At(4, 0, 2 * CacheValue::HalfLife.count()), 0.0);
    }

    // Songs played through a small cap: the folders (songs and a side cache) stay within 1 % of
    // it; the playing song, the next one and a favourite stay while songs heard once go, oldest
    // first; the usage reported is what the disk holds.
    void capHeldAfterFillingPastIt()
    {
        const QString side = Paths::cacheDir() + QStringLiteral("/side");
        QDir().mkpath(side);
        QFile sideFile(side + QStringLiteral("/info"));
        QVERIFY(sideFile.open(QIODevice::WriteOnly) && sideFile.write(QByteArray(50000, 'i')) == 50000);
        sideFile.close();

        DownloadCache songs(QStringLiteral("budgetSongs"));
        qint64 now = QDateTime::currentMSecsSinceEpoch();
        songs.setClock([&now] { return now; });
        constexpr qint64 Cap = 1000000;
        CacheBudget budget(&songs, {songs.directory(), side}, Cap);
        budget.addKeepSource([] { return QSet<QString>{QStringLiteral("playing"), QStringLiteral("next")}; });
        QSignalSpy usage(&budget, &CacheBudget::usageChanged);
        const QUrl url = m_server.url(QStringLiteral("/song.mp3"));

        QStringList keys{QStringLiteral("playing"), QStringLiteral("next"), QStringLiteral("favourite")};
        for (int i = 0; i < 25; ++i)
            keys << QStringLiteral("once%1").arg(i);
        for (const QString &key : keys) {
            now += 4 * 60 * 1000;
            QVERIFY(!download(songs, url, key).isEmpty());
            songs.recordPlay(key);
            if (key == QLatin1String("favourite")) {
                for (int play = 0; play < 4; ++play)
                    songs.recordPlay(key);
            }
        }
        const auto onDisk = [&] { return folderSize(songs.directory()).value_or(0) + folderSize(side).value_or(0); };
        QTRY_VERIFY_WITH_TIMEOUT(!usage.isEmpty() && budget.used() <= Cap && onDisk() <= Cap * 101 / 100, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(onDisk(), budget.used(), 20000);
        for (const char *kept : {"playing", "next", "favourite", "once24"})
            QVERIFY2(songs.getFileFromCache(QString::fromLatin1(kept)), kept);
        // Songs heard once go oldest first: those left are the newest. (How many stay depends on
        // when the passes run against downloads still reserving their size.)
        bool newerGone = false;
        for (int i = 24; i >= 0; --i) {
            const bool kept = songs.getFileFromCache(QStringLiteral("once%1").arg(i)).has_value();
            QVERIFY2(!kept || !newerGone, qPrintable(QStringLiteral("once%1 kept after a newer one went").arg(i)));
            newerGone = newerGone || !kept;
        }
        QVERIFY(!songs.getFileFromCache(QStringLiteral("once0")));
        // Every file left in the folder is an entry: evicted files are gone, not just forgotten.
        QCOMPARE(QDir(songs.directory()).entryList(QDir::Files).size(), songs.entries().size());
        QCOMPARE(usage.last().at(1).toLongLong(), Cap);

        // A lower cap evicts at once; a higher one keeps what is there.
        budget.setCap(Cap / 2);
        QTRY_VERIFY_WITH_TIMEOUT(budget.used() <= Cap / 2 && onDisk() <= Cap / 2 * 101 / 100, 20000);
        QVERIFY(songs.getFileFromCache(QStringLiteral("playing")));
        QVERIFY(songs.getFileFromCache(QStringLiteral("next")));
    }
};

LUMORA_TEST_MAIN(CacheBudgetTest)
#include "cache_budget_test.moc"
