/*
 * Drives PlayUtil through its queue operations on four cached three-second songs and checks its
 * state, the saved settings and the PlayService below it. One player serves the whole class, while
 * init() clears the playback settings and builds a new PlayUtil before each test, so the player
 * may still hold the previous test's song. Restore tests write the settings and then build
 * PlayUtil again, since that is when the saved queue is taken up. Queue index and song id change
 * at once, but title and duration arrive later through the event loop, hence the QTRY checks.
 */
#include "platform/download_cache.h"
#include "platform/settings.h"
#include "service/play_service.h"
#include "utils/play/song_info_file.h"
#include "utils/play_util.h"

#include "cached_songs.h"
#include "recording_toasts.h"
#include "test_main.h"

#include <QCoroTask>
#include <QDir>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <clocale>

// The queue, its modes and restoring at start, on songs whose audio and information are already
// cached, so no request leaves the program.
class PlayUtilQueueTest : public QObject
{
    Q_OBJECT
    QTemporaryDir m_audio;
    PlayService *m_player = nullptr;
    PlayUtil *m_playUtil = nullptr;
    QList<PlayUtil::Entry> m_entries;

    PlayUtil::Entry cacheSong(const QString &songId, double seconds)
    {
        return lumora::fixtures::cacheSong(m_audio.path(), songId, seconds);
    }

    void makePlayUtil()
    {
        // The old PlayUtil goes first, so that two of them never act on the one player. On the
        // first call the pointer is null and the delete does nothing.
        delete m_playUtil;
        m_playUtil = new PlayUtil(m_player);
        m_playUtil->onInit();
    }

    QString loadedTitle() const { return m_playUtil->songTitle(); }

private Q_SLOTS:
    void initTestCase()
    {
        // Set before the player is created, so that it starts with the null output, which needs no
        // sound device.
        qputenv("LUMORA_MPV_AO", "null");
        // libmpv needs the C number format, and the Qt application may have taken over the user's
        // locale, so this too comes before the player.
        std::setlocale(LC_NUMERIC, "C");
        storage().open(SettingsStore::defaultFilePath());
        m_player = new PlayService;
        QVERIFY(m_player->init());
        // Long enough that a song never ends by itself while a busy machine runs a step, short
        // enough that the tests of natural completion wait little.
        for (const char *id : {"s0", "s1", "s2", "s3"})
            m_entries.append(cacheSong(QString::fromLatin1(id), 3.0));
    }

    void cleanupTestCase()
    {
        delete m_playUtil;
        delete m_player;
    }

    void init()
    {
        // Qt Test calls init() before each test and each data row. With these settings removed,
        // the play mode starts at 1 and there is no queue to restore.
        Settings::playMode.remove();
        Settings::currentPlayList.remove();
        Settings::currentOfPlayListIndex.remove();
        Settings::playProgress.remove();
        makePlayUtil();
    }

    void nextAndPreviousWrapAround()
    {
        m_playUtil->startNewQueue(m_entries, 3);
        QTRY_VERIFY(m_playUtil->isPlaying());
        QCOMPARE(m_playUtil->currentSongId(), QStringLiteral("s3"));
        m_playUtil->nextSong();
        // 3 + 1 wraps to 0 at once, while the title S0 has to be waited for.
        QCOMPARE(m_playUtil->currentPlayIndex(), 0);
        QTRY_COMPARE(loadedTitle(), QStringLiteral("S0"));
        m_playUtil->previousSong();
        QCOMPARE(m_playUtil->currentPlayIndex(), 3);
        QCOMPARE(m_playUtil->currentSongId(), QStringLiteral("s3"));
        QCOMPARE(Settings::currentOfPlayListIndex.get(), 3);
        QCOMPARE(Settings::currentPlayList.get().size(), 4);
    }

    void queueOfOneReloadsItself()
    {
        m_playUtil->startNewQueue({m_entries.first()}, 0);
        QTRY_VERIFY(m_playUtil->isPlaying());
        m_playUtil->nextSong();
        QCOMPARE(m_playUtil->currentPlayIndex(), 0);
        QCOMPARE(m_playUtil->currentSongId(), QStringLiteral("s0"));
        // Natural completion of the only song starts it again.
        QSignalSpy durations(m_player, &PlayService::durationChanged);
        // Two durations are needed, because the reload by nextSong() can report the first; the
        // second shows the song opening again after its end.
        QTRY_VERIFY_WITH_TIMEOUT(durations.size() >= 2, 20000);
    }

    void repeatOneActsOnlyOnCompletion()
    {
        m_playUtil->cyclePlayMode(); // 1 → 2
        QCOMPARE(m_playUtil->playMode(), 2);
        QCOMPARE(Settings::playMode.get(), 2);
        m_playUtil->startNewQueue(m_entries, 1);
        // Mode 2 does not hold back a skip: index 1 moves on to 2, and it is s2 that then repeats
        // at its natural end.
        m_playUtil->nextSong();
        QCOMPARE(m_playUtil->currentSongId(), QStringLiteral("s2"));
        // The player moves on by itself to the same song, handed over before the end.
        QSignalSpy advanced(m_player, &PlayService::advanced);
        QTRY_VERIFY_WITH_TIMEOUT(advanced.size() >= 1, 20000);
        QCOMPARE(m_playUtil->currentSongId(), QStringLiteral("s2"));
        // Below 900 of 3000 ms the song must have begun again, since just before its end the
        // position would be near 3000.
        QTRY_VERIFY_WITH_TIMEOUT(m_player->position() > 0 && m_player->position() < 900, 3000);
    }

    void shuffleOnAndOffRestoresTheOrder()
    {
        m_playUtil->startNewQueue(m_entries, 2);
        m_playUtil->cyclePlayMode(); // 1 → 2
        m_playUtil->cyclePlayMode(); // 2 → 3, shuffle on
        QCOMPARE(m_playUtil->playMode(), 3);
        const QList<PlayUtil::Entry> shuffled = m_playUtil->currentPlayList();
        QCOMPARE(shuffled.size(), 4);
        // The place of s2 in the shuffled list is not known beforehand, so the test looks it up by
        // the current index, which must have moved along with the song.
        QCOMPARE(shuffled.at(m_playUtil->currentPlayIndex()).value("songId").toString(), QStringLiteral("s2"));
        m_playUtil->cyclePlayMode(); // 3 → 1, shuffle off
        QStringList order;
        for (const PlayUtil::Entry &entry : m_playUtil->currentPlayList())
            order << entry.value("songId").toString();
        QCOMPARE(order, (QStringList{"s0", "s1", "s2", "s3"}));
        QCOMPARE(m_playUtil->currentPlayIndex(), 2);
        QCOMPARE(m_playUtil->currentSongId(), QStringLiteral("s2"));
    }

    void restoreStaysPausedAndSeeksAtFirstDuration()
    {
        Settings::currentPlayList.set(QJsonArray{m_entries.at(0), m_entries.at(1)});
        Settings::currentOfPlayListIndex.set(qint64(1));
        Settings::playProgress.set(qint64(600));
        makePlayUtil();
        QCOMPARE(m_playUtil->currentSongId(), QStringLiteral("s1"));
        // The song played before still reports its position until the restored one has opened.
        Q_EMIT m_player->positionChanged(123);
        // The position reported just above must not replace the saved 600 ms, which waits for the
        // first duration.
        QTRY_VERIFY(m_playUtil->duration() > 0);
        // The null output reports a paused position up to its 0.2 s buffer early.
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(m_player->position() - 600) < 250, 20000);
        // One matching position could be a passing value, so it is read again after 300 ms to show
        // that the song stays put.
        QTest::qWait(300);
        QVERIFY2(qAbs(m_player->position() - 600) < 250, qPrintable(QString::number(m_player->position())));
        QVERIFY(!m_playUtil->isPlaying());
        QVERIFY(!m_player->isPlaying());
    }

    // Play pressed while the restored song still opens: the player plays, as the play button says.
    void playPressedDuringTheRestorePlays()
    {
        Settings::currentPlayList.set(QJsonArray{m_entries.at(0), m_entries.at(1)});
        Settings::currentOfPlayListIndex.set(qint64(1));
        Settings::playProgress.set(qint64(600));
        makePlayUtil();
        m_playUtil->playOrPause();
        QVERIFY(m_playUtil->isPlaying());
        QTRY_VERIFY_WITH_TIMEOUT(m_playUtil->duration() > 0, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(m_player->isPlaying(), 20000);
        QVERIFY(m_playUtil->isPlaying());
    }

    void nextBeforeTheRestoreCancelsIt()
    {
        Settings::currentPlayList.set(QJsonArray{m_entries.at(0), m_entries.at(1)});
        Settings::currentOfPlayListIndex.set(qint64(0));
        Settings::playProgress.set(qint64(700));
        makePlayUtil();
        m_playUtil->nextSong();
        // The pending seek must be dropped inside nextSong() itself, as no event loop pass lies
        // between the two calls.
        QVERIFY(!m_playUtil->restoreProgressPending());
        QTRY_VERIFY(m_playUtil->isPlaying());
        QCOMPARE(m_playUtil->currentSongId(), QStringLiteral("s1"));
        QTRY_VERIFY(m_playUtil->duration() > 0);
        QTest::qWait(100);
        // About 100 ms into s1 the position is still small; the 700 ms saved for s0 would exceed
        // the limit if it were applied here.
        QVERIFY(m_player->position() < 600);
    }

    // Only the restored song stays paused: a song the user chooses later plays, whether the
    // restore is still loading or failed.
    void songChosenAfterTheRestorePlays_data()
    {
        QTest::addColumn<QString>("restoredId");
        QTest::addColumn<bool>("waitForFailure");
        QTest::newRow("restore still loading") << QStringLiteral("s1") << false;
        QTest::newRow("restore failed") << QStringLiteral("notCached") << true;
    }

    void songChosenAfterTheRestorePlays()
    {
        QFETCH(QString, restoredId);
        QFETCH(bool, waitForFailure);
        // A copy with its id replaced: the first row restores the real s1, the second an id for
        // which initTestCase() cached nothing.
        PlayUtil::Entry restored = m_entries.at(1);
        restored.insert("songId", restoredId);
        Settings::currentPlayList.set(QJsonArray{m_entries.at(0), restored});
        Settings::currentOfPlayListIndex.set(qint64(1));
        Settings::playProgress.set(qint64(600));
        makePlayUtil();
        if (waitForFailure)
            QTRY_VERIFY_WITH_TIMEOUT(m_playUtil->loadFailed(), 20000);
        m_playUtil->startNewQueue(m_entries, 2);
        QTRY_VERIFY_WITH_TIMEOUT(m_playUtil->isPlaying() && m_player->isPlaying(), 20000);
        QCOMPARE(m_playUtil->currentSongId(), QStringLiteral("s2"));
        QTRY_VERIFY_WITH_TIMEOUT(m_player->position() > 0, 20000);
        // The limit lies below the saved 600 ms, so a seek left over from the restore would show.
        QVERIFY(m_player->position() < 550);
    }

    void fastSkippingLeavesTheLastChoiceLoaded()
    {
        m_playUtil->startNewQueue(m_entries, 0);
        for (int i = 0; i < 5; ++i)
            m_playUtil->nextSong();
        // Five steps from index 0 in a queue of four end at 5 mod 4 = 1.
        QCOMPARE(m_playUtil->currentSongId(), QStringLiteral("s1"));
        QTRY_VERIFY(m_playUtil->isPlaying());
        // Leaves time for a late result of a skipped song to arrive, which must not replace the id
        // or title of s1.
        QTest::qWait(200);
        QCOMPARE(m_playUtil->currentSongId(), QStringLiteral("s1"));
        QCOMPARE(loadedTitle(), QStringLiteral("S1"));
    }

    void nothingLoadedRefusesToMove()
    {
        RecordingToasts toasts;
        m_playUtil->nextSong();
        m_playUtil->previousSong();
        m_playUtil->playOrPause();
        // One message for each refused call, in call order: next, previous, then play.
        QCOMPARE(toasts.texts, QStringList({QStringLiteral("暂无歌曲可以播放"), QStringLiteral("暂无歌曲可以播放"),
                                            QStringLiteral("无正在播放的歌曲")}));
        QVERIFY(m_playUtil->currentSongId().isEmpty());
        QCOMPARE(m_playUtil->currentPlayIndex(), -1);
        QVERIFY(!m_playUtil->isPlaying());
    }

    void resetForgetsQueueAndDrive()
    {
        Settings::driveId.set(QStringLiteral("d1"));
        Settings::isAliYunLogin.set(true);
        m_playUtil->startNewQueue(m_entries, 0);
        // No event loop pass has been asked for since the start, so the load is still under way
        // and the reset has to end it.
        QVERIFY(m_playUtil->isBuffering());
        m_playUtil->resetPlayer();
        QVERIFY(!m_playUtil->isBuffering());
        QVERIFY(m_playUtil->currentSongId().isEmpty());
        QCOMPARE(m_playUtil->songTitle(), PlayUtil::DefaultTitle);
        QVERIFY(m_playUtil->currentPlayList().isEmpty());
        QVERIFY(!Settings::currentPlayList.isSet());
        QVERIFY(!Settings::driveId.isSet());
        QCOMPARE(Settings::isAliYunLogin.get(), false);
    }
};

LUMORA_TEST_MAIN(PlayUtilQueueTest)
#include "play_util_queue_test.moc"
