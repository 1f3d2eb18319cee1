#include "framework/observable.h"
#include "platform/download_cache.h"
#include "platform/logger.h"
#include "platform/settings.h"
#include "service/play_service.h"
#include "utils/play/song_info_file.h"
#include "utils/play_util.h"
#include "utils/toast_util.h"

#include "cloud_session.h"
#include "recording_toasts.h"
#include "test_main.h"

#include <QCoroTask>
#include <QDateTime>
#include <QJsonArray>
#include <QScopeGuard>
#include <QSignalSpy>

#include <clocale>

namespace {
// The song's information file; empty while it does not exist yet.
QJsonObject infoOf(const QString &songId)
{
    return QCoro::waitFor(SongInfoFile::read(songId)).value_or(QJsonObject());
}
} // namespace

// Songs streamed from the drive of an in-process stand-in: first plays, the address reuse rule,
// the audio cache and the failure paths.
class PlayUtilStreamTest : public QObject
{
    Q_OBJECT
    lumora::test::CloudSession m_cloud;
    RecordingToasts m_toasts;
    PlayService *m_player = nullptr;
    PlayUtil *m_playUtil = nullptr;

    PlayUtil::Entry entryOf(const QString &name) { return m_cloud.queueEntry(name); }

    Song play(const QString &name)
    {
        const Song song = PlayUtil::songOfEntry(entryOf(name));
        m_playUtil->play(song);
        return song;
    }

    double addressTimeOf(const QString &songId) { return infoOf(songId).value("songUrlGetTime").toDouble(); }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("LUMORA_MPV_AO", "null");
        QVERIFY(m_cloud.start());
        m_cloud.addTone(QStringLiteral("first.mp3"), QStringLiteral("第一首"), QStringLiteral("歌手甲"));
        m_cloud.addTone(QStringLiteral("untitled.mp3"), QString(), QString());
        m_cloud.addFiller(QStringLiteral("broken.mp3"));
        m_cloud.addTone(QStringLiteral("slow.mp3"), QStringLiteral("慢的歌"), QStringLiteral("歌手乙"), 10.0);
        for (const char *name : {"lead.mp3", "next1.mp3", "next2.mp3", "later.mp3"})
            m_cloud.addTone(QString::fromLatin1(name), QString::fromLatin1(name), QStringLiteral("歌手丙"), 30.0);
        QVERIFY(!m_cloud.signIn().isEmpty());
        QVERIFY(m_cloud.linkDrive());
        ToastUtil::setPresenter(&m_toasts);
        std::setlocale(LC_NUMERIC, "C");
        m_player = new PlayService;
        QVERIFY(m_player->init());
        m_playUtil = new PlayUtil(m_player);
        m_playUtil->onInit();
    }

    void cleanupTestCase()
    {
        delete m_playUtil;
        delete m_player;
        ToastUtil::setPresenter(nullptr);
    }

    void firstPlayStreamsCachesAudioAndSavesTags()
    {
        QStringList printed;
        Logger::setPrinter([&printed](const QString &line) { printed << line; });
        const auto restorePrinter = qScopeGuard([] { Logger::setPrinter(nullptr); });
        const Song song = play(QStringLiteral("first.mp3"));
        QTRY_VERIFY_WITH_TIMEOUT(m_playUtil->isPlaying() && m_playUtil->position() > 0, 10000);
        const QJsonObject info = infoOf(song.songId);
        QVERIFY(info.value("songUrl").toString().startsWith(m_cloud.baseUrl()));
        QVERIFY(qAbs(info.value("songUrlGetTime").toDouble() - QDateTime::currentMSecsSinceEpoch() / 1000.0) < 30);
        QCOMPARE(info.value("songImg").toString(), QString()); // the drive knows no cover
        QTRY_VERIFY_WITH_TIMEOUT(m_playUtil->songCacheManager()->getFileFromCache(song.songId).has_value(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(infoOf(song.songId).value("songTitle").toString(), QStringLiteral("第一首"), 10000);
        QCOMPARE(infoOf(song.songId).value("songArtist").toString(), QStringLiteral("歌手甲"));
        QCOMPARE(m_playUtil->songTitle(), QStringLiteral("第一首"));
        QCOMPARE(m_playUtil->songArtist(), QStringLiteral("歌手甲"));
        // The replies about the file were logged, without the signatures of their addresses.
        QVERIFY(!printed.filter(QStringLiteral("file_id")).isEmpty());
        QCOMPARE(printed.filter(QStringLiteral("sig=")), QStringList());
    }

    void cachedAudioPlaysWithoutAskingForAnAddress()
    {
        const Song song = PlayUtil::songOfEntry(entryOf(QStringLiteral("first.mp3")));
        const double askedAt = addressTimeOf(song.songId);
        m_playUtil->play(song);
        QTRY_VERIFY_WITH_TIMEOUT(m_playUtil->isPlaying() && m_playUtil->position() > 0, 10000);
        QCOMPARE(addressTimeOf(song.songId), askedAt);
    }

    void freshAddressIsReusedAndAStaleOneReplaced()
    {
        const Song song = PlayUtil::songOfEntry(entryOf(QStringLiteral("first.mp3")));
        QCoro::waitFor(m_playUtil->songCacheManager()->emptyCache());
        const double askedAt = addressTimeOf(song.songId);
        m_playUtil->play(song);
        QTRY_VERIFY_WITH_TIMEOUT(m_playUtil->isPlaying() && m_playUtil->position() > 0, 10000);
        QCOMPARE(addressTimeOf(song.songId), askedAt);

        // Played again, the song came back to the cache; out of it again, it streams.
        QTRY_VERIFY_WITH_TIMEOUT(m_playUtil->songCacheManager()->getFileFromCache(song.songId), 10000);
        QCoro::waitFor(m_playUtil->songCacheManager()->emptyCache());
        const double stale = QDateTime::currentMSecsSinceEpoch() / 1000.0 - 1801;
        QCoro::waitFor(SongInfoFile::update(song.songId, QJsonObject{{"songUrlGetTime", stale}}));
        m_playUtil->play(song);
        QTRY_VERIFY_WITH_TIMEOUT(addressTimeOf(song.songId) > stale + 1000, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(m_playUtil->isPlaying() && m_playUtil->position() > 0, 10000);
    }

    // A pause pressed while the next song waits for its address holds once the load ends.
    void pauseDuringALoadHolds()
    {
        play(QStringLiteral("first.mp3"));
        QTRY_VERIFY_WITH_TIMEOUT(m_playUtil->isPlaying() && m_player->isPlaying(), 10000);
        QVERIFY(m_cloud.client().armFault(QStringLiteral("delay"), QStringLiteral("/adrive/v1.0/openFile/getDownloadUrl"),
                                          1, {{"delayMs", 1500}}));
        const Song next = play(QStringLiteral("untitled.mp3"));
        QVERIFY(!m_playUtil->songCacheManager()->getFileFromCache(next.songId)); // it must ask for an address
        m_playUtil->playOrPause();
        QVERIFY(!m_playUtil->isPlaying());
        QTRY_VERIFY_WITH_TIMEOUT(infoOf(next.songId).contains("songUrl"), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_playUtil->isBuffering(), 15000);
        QTest::qWait(500); // the load's last steps, were they to start the song
        QVERIFY(!m_playUtil->isPlaying());
        QVERIFY(!m_player->isPlaying());
        QCOMPARE(m_playUtil->currentSongId(), next.songId);
    }

    // The player reporting that the song being left failed, while the next one still waits for its
    // address, must not stop the next one.
    void failureOfTheSongLeftSparesTheNextLoad()
    {
        play(QStringLiteral("first.mp3"));
        QTRY_VERIFY_WITH_TIMEOUT(m_playUtil->isPlaying() && m_player->isPlaying(), 10000);
        const Song next = PlayUtil::songOfEntry(entryOf(QStringLiteral("untitled.mp3")));
        QCoro::waitFor(m_playUtil->songCacheManager()->emptyCache());
        const double stale = QDateTime::currentMSecsSinceEpoch() / 1000.0 - 1801;
        QCoro::waitFor(SongInfoFile::update(next.songId, QJsonObject{{"songUrlGetTime", stale}}));
        QVERIFY(m_cloud.client().armFault(QStringLiteral("delay"), QStringLiteral("/adrive/v1.0/openFile/getDownloadUrl"),
                                          1, {{"delayMs", 1500}}));
        m_toasts.texts.clear();
        m_playUtil->play(next);
        Q_EMIT m_player->loadFailed(QStringLiteral("the item of the song left"));
        QTRY_VERIFY_WITH_TIMEOUT(m_playUtil->isPlaying() && m_player->isPlaying() && m_playUtil->position() > 0, 15000);
        QCOMPARE(m_playUtil->currentSongId(), next.songId);
        QVERIFY(!m_playUtil->loadFailed());
        QVERIFY(!m_toasts.texts.contains(QStringLiteral("歌曲加载失败")));
    }

    void tagsWithoutTitleShowTheFileName()
    {
        const Song song = play(QStringLiteral("untitled.mp3"));
        QTRY_VERIFY_WITH_TIMEOUT(infoOf(song.songId).contains("songTitle"), 10000);
        QCOMPARE(infoOf(song.songId).value("songTitle").toString(), QString());
        QCOMPARE(m_playUtil->songTitle(), QStringLiteral("untitled.mp3"));
        QCOMPARE(m_playUtil->songArtist(), PlayUtil::UnknownArtist);
    }

    void brokenAudioEndsTheLoadWithAMessage()
    {
        m_toasts.texts.clear();
        play(QStringLiteral("broken.mp3"));
        QTRY_VERIFY_WITH_TIMEOUT(m_playUtil->loadFailed(), 10000);
        QVERIFY(!m_playUtil->isBuffering());
        QVERIFY(!m_playUtil->isPlaying());
        QVERIFY(m_toasts.texts.contains(QStringLiteral("歌曲加载失败")));
    }

    void failedAddressThenPlayLoadsAgain()
    {
        Song missing;
        missing.songId = QStringLiteral("nosuchfile");
        missing.songName = QStringLiteral("gone.mp3");
        m_playUtil->play(missing);
        QTRY_VERIFY_WITH_TIMEOUT(m_playUtil->loadFailed(), 10000);
        QVERIFY(!m_playUtil->isBuffering());
        QSignalSpy loads(&m_playUtil->isBuffering, &framework::ObservableBase::changed);
        m_playUtil->playOrPause();
        QVERIFY(loads.size() >= 1); // a fresh load started instead of resuming
        QTRY_VERIFY_WITH_TIMEOUT(m_playUtil->loadFailed() && !m_playUtil->isBuffering(), 10000);
    }

    // On a slow drive (its 80 KB take 10 s) the title and artist show from the song's first and
    // last bytes while the download goes on.
    void tagsShowBeforeTheDownloadEnds()
    {
        QVERIFY(m_cloud.client().armFault(QStringLiteral("throttle"), QStringLiteral("/files/"), 20,
                                          {{"bytesPerSecond", 8192}}));
        const auto unthrottle = qScopeGuard([this] { m_cloud.client().clearFaults(); });
        const Song song = play(QStringLiteral("slow.mp3"));
        QTRY_COMPARE_WITH_TIMEOUT(m_playUtil->songTitle(), QStringLiteral("慢的歌"), 8000);
        QCOMPARE(m_playUtil->songArtist(), QStringLiteral("歌手乙"));
        QVERIFY(!m_playUtil->songCacheManager()->getFileFromCache(song.songId));
        QTRY_VERIFY_WITH_TIMEOUT(m_playUtil->songCacheManager()->getFileFromCache(song.songId), 30000);
    }

    // Once the loaded song is in the cache, the next two of the queue are fetched into it, and
    // no further one; moving on to a fetched song plays its file without asking for an address
    // and counts a play there, and the song now two ahead follows it into the cache. A fetched
    // song counts no play until it is played.
    void nextTwoSongsAreFetchedAhead()
    {
        DownloadCache *cache = m_playUtil->songCacheManager();
        QCoro::waitFor(cache->emptyCache());
        QList<PlayUtil::Entry> queue;
        QStringList ids;
        for (const char *name : {"lead.mp3", "next1.mp3", "next2.mp3", "later.mp3"}) {
            queue << entryOf(QString::fromLatin1(name));
            ids << queue.last().value("songId").toString();
        }
        const auto cleared = qScopeGuard([this] { m_playUtil->setCurrentPlayList({}); });
        m_playUtil->setCurrentPlayList(queue);
        m_playUtil->setCurrentPlayIndexOfPlayList(0);
        m_playUtil->play(PlayUtil::songOfEntry(queue.first()));
        QTRY_VERIFY_WITH_TIMEOUT(cache->getFileFromCache(ids[1]) && cache->getFileFromCache(ids[2]), 20000);
        QVERIFY(cache->getFileFromCache(ids[0]));
        QVERIFY(!cache->getFileFromCache(ids[3]));
        QVERIFY(!cache->entries().value(ids[1]).toObject().contains("played"));

        const double askedAt = addressTimeOf(ids[1]);
        m_playUtil->nextSong();
        QTRY_VERIFY_WITH_TIMEOUT(m_playUtil->isPlaying() && m_playUtil->position() > 0, 10000);
        QCOMPARE(m_playUtil->currentSongId(), ids[1]);
        QTRY_VERIFY_WITH_TIMEOUT(cache->entries().value(ids[1]).toObject().contains("played"), 10000);
        QCOMPARE(addressTimeOf(ids[1]), askedAt);
        QTRY_VERIFY_WITH_TIMEOUT(cache->getFileFromCache(ids[3]), 20000);
    }
};

LUMORA_TEST_MAIN(PlayUtilStreamTest)
#include "play_util_stream_test.moc"
