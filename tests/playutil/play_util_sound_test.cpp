#include "platform/settings.h"
#include "service/play_service.h"
#include "utils/play/sleep_timer.h"
#include "utils/play/sound_state.h"
#include "utils/play_util.h"

#include "audio_fixtures.h"
#include "cached_songs.h"
#include "null_sink_recorder.h"
#include "recording_toasts.h"
#include "test_main.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <clocale>
#include <cmath>

namespace {
constexpr int SongMs = 1500;
constexpr qsizetype SongFrames = NullSinkRecorder::Rate * SongMs / 1000;
constexpr int EndTimeoutMs = 60000;

// Each song stays near a level of its own (with a ripple of ±0.05), told apart in the recording.
struct LevelSong
{
    const char *id;
    double level;
    int rate;
};
constexpr LevelSong First{"first", 0.4, NullSinkRecorder::Rate};
constexpr LevelSong Second{"second", -0.4, NullSinkRecorder::Rate};
constexpr LevelSong Third{"third", 0.15, NullSinkRecorder::Rate};
constexpr LevelSong OtherRate{"other-rate", -0.15, 44100};
constexpr LevelSong Long{"long", 0.4, NullSinkRecorder::Rate};
constexpr int LongMs = 6000;
} // namespace

// What reaches the sound server, recorded from a null sink: every song is heard whole, and
// consecutive songs join without losing a sample.
class PlayUtilSoundTest : public QObject
{
    Q_OBJECT
    QTemporaryDir m_audio;
    NullSinkRecorder m_sink;
    RecordingToasts m_toasts;
    PlayService *m_player = nullptr;
    PlayUtil *m_playUtil = nullptr;

    QHash<QString, PlayUtil::Entry> m_entries;

    // Cached before the player's caches open, as songs played before are.
    bool makeSong(const LevelSong &song, int ms = SongMs)
    {
        const QString file = m_audio.filePath(QString::fromLatin1(song.id) + QStringLiteral(".wav"));
        if (!lumora::fixtures::makeLevelTone(file, ms / 1000.0, song.level, song.rate))
            return false;
        m_entries.insert(QString::fromLatin1(song.id), lumora::fixtures::cacheAudioFile(file, QString::fromLatin1(song.id)));
        return true;
    }

    PlayUtil::Entry song(const LevelSong &song, int = SongMs) const { return m_entries.value(QString::fromLatin1(song.id)); }

    qsizetype heardFrames(const LevelSong &song) const
    {
        return m_sink.countBetween(song.level - 0.06, song.level + 0.06);
    }

    // The ripple's frequency in what was heard of the song: its rises through the song's level
    // per second heard.
    double rippleHz(const LevelSong &song) const
    {
        const double level = song.level * 32768.0;
        const double band = 0.06 * 32768.0;
        qsizetype rises = 0;
        qsizetype heard = 0;
        double before = level;
        for (qint16 sample : m_sink.frames()) {
            if (std::abs(sample - level) > band)
                continue;
            ++heard;
            if (before < level && sample >= level)
                ++rises;
            before = sample;
        }
        return heard == 0 ? 0.0 : double(rises) * NullSinkRecorder::Rate / double(heard);
    }

    // Plays the queue from its first song until `last` has started and played a while.
    void playUntil(const QList<PlayUtil::Entry> &queue, const LevelSong &last)
    {
        QVERIFY(m_sink.record());
        m_playUtil->startNewQueue(queue, 0);
        QTRY_COMPARE_WITH_TIMEOUT(m_playUtil->currentSongId(), QString::fromLatin1(last.id), EndTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(m_playUtil->position() > 500, EndTimeoutMs);
        m_sink.stopRecording();
    }

private Q_SLOTS:
    void initTestCase()
    {
        std::setlocale(LC_NUMERIC, "C");
        if (!m_sink.start())
            QSKIP("no PulseAudio server to record from");
        storage().open(SettingsStore::defaultFilePath());
        for (const LevelSong &level : {First, Second, Third, OtherRate})
            QVERIFY(makeSong(level));
        QVERIFY(makeSong(Long, LongMs));
        m_player = new PlayService;
        QVERIFY(m_player->init());
        m_playUtil = new PlayUtil(m_player);
        m_playUtil->onInit();
    }

    // Nothing of a test before reaches the next one's recording.
    void init()
    {
        if (m_playUtil->isPlaying())
            m_playUtil->playOrPause();
        QTest::qWait(300);
    }

    void cleanupTestCase()
    {
        delete m_playUtil;
        delete m_player;
    }

    // Without the handover the player dropped what the audio output still held (a few hundred
    // ms) when the next song replaced the ended one.
    void consecutiveSongsAreHeardWhole()
    {
        const QList<PlayUtil::Entry> queue{song(First), song(Second), song(Third)};
        playUntil(queue, Third);
        QCOMPARE(heardFrames(First), SongFrames);
        QCOMPARE(heardFrames(Second), SongFrames);
    }

    void repeatOnePlaysTheSongWholeEachTime()
    {
        m_playUtil->cyclePlayMode(); // list repeat → repeat one
        QCOMPARE(m_playUtil->playMode(), 2);
        QSignalSpy advanced(m_player, &PlayService::advanced);
        QVERIFY(m_sink.record());
        m_playUtil->startNewQueue({song(Second), song(Third)}, 0);
        QTRY_VERIFY_WITH_TIMEOUT(advanced.count() >= 2, EndTimeoutMs);
        // During the third play of the song, back to list repeat (through shuffle): the other
        // song follows it.
        m_playUtil->cyclePlayMode();
        m_playUtil->cyclePlayMode();
        QCOMPARE(m_playUtil->playMode(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_playUtil->currentSongId(), QStringLiteral("third"), EndTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(m_playUtil->position() > 500, EndTimeoutMs);
        m_sink.stopRecording();
        QCOMPARE(heardFrames(Second), 3 * SongFrames);
    }

    // 1.5× plays 6 s of the song in 4 s, and the 440 Hz ripple stays at 440 Hz.
    void fasterSpeedKeepsThePitch()
    {
        m_playUtil->sound()->setSpeed(1.5);
        QVERIFY(m_sink.record());
        QElapsedTimer clock;
        clock.start();
        m_playUtil->startNewQueue({song(Long, LongMs), song(Third)}, 0);
        QTRY_COMPARE_WITH_TIMEOUT(m_playUtil->currentSongId(), QStringLiteral("third"), EndTimeoutMs);
        const qint64 elapsed = clock.elapsed();
        m_sink.stopRecording();
        m_playUtil->sound()->setSpeed(1.0);
        const qsizetype expected = NullSinkRecorder::Rate * LongMs / 1500;
        // The pitch-keeping filter holds back a little at the joins.
        QVERIFY2(std::abs(heardFrames(Long) - expected) < expected / 10,
                 qPrintable(QStringLiteral("%1 frames heard, %2 expected").arg(heardFrames(Long)).arg(expected)));
        QVERIFY2(elapsed < LongMs, qPrintable(QString::number(elapsed)));
        QVERIFY2(std::abs(rippleHz(Long) - 440.0) < 20.0, qPrintable(QString::number(rippleHz(Long))));
    }

    // At the end of the song the listening ends: the next song waits, paused, and nothing of it
    // is heard; the song fades out on its way.
    void sleepTimerStopsAtTheEndOfTheSong()
    {
        QVERIFY(m_sink.record());
        m_playUtil->startNewQueue({song(Long, LongMs), song(Second)}, 0);
        QTRY_VERIFY_WITH_TIMEOUT(m_playUtil->isPlaying() && m_playUtil->position() > 0, EndTimeoutMs);
        SleepTimer *timer = m_playUtil->sound()->sleepTimer();
        timer->stopAtEndOfSong();
        QCOMPARE(timer->mode(), SleepTimer::AtEndOfSong);
        QTRY_COMPARE_WITH_TIMEOUT(m_playUtil->currentSongId(), QStringLiteral("second"), EndTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(!m_playUtil->isBuffering(), EndTimeoutMs);
        QTest::qWait(1000);
        m_sink.stopRecording();
        QVERIFY(!m_playUtil->isPlaying());
        QCOMPARE(timer->mode(), SleepTimer::Off);
        QCOMPARE(heardFrames(Second), 0);
        // Faded: the song's level is not heard over its last seconds.
        QVERIFY(heardFrames(Long) < NullSinkRecorder::Rate * (LongMs - SleepTimer::FadeMs / 2) / 1000);
        QVERIFY(heardFrames(Long) > 0);
    }

    void sleepTimerStopsAfterItsTime()
    {
        m_playUtil->startNewQueue({song(Long, LongMs), song(Third)}, 0);
        QTRY_VERIFY_WITH_TIMEOUT(m_playUtil->isPlaying() && m_playUtil->position() > 0, EndTimeoutMs);
        SleepTimer *timer = m_playUtil->sound()->sleepTimer();
        QElapsedTimer clock;
        clock.start();
        timer->start(std::chrono::seconds(2));
        QVERIFY(timer->remainingSeconds() == 2);
        QTRY_VERIFY_WITH_TIMEOUT(!m_playUtil->isPlaying(), EndTimeoutMs);
        QVERIFY(clock.elapsed() >= 2000);
        QCOMPARE(timer->mode(), SleepTimer::Off);
        QCOMPARE(m_playUtil->currentSongId(), QStringLiteral("long"));
    }

    void sleepTimerCancelled()
    {
        SleepTimer *timer = m_playUtil->sound()->sleepTimer();
        m_playUtil->playOrPause();
        QTRY_VERIFY(m_playUtil->isPlaying());
        timer->start(std::chrono::seconds(1));
        timer->cancel();
        QTest::qWait(1500);
        QVERIFY(m_playUtil->isPlaying());
        QCOMPARE(timer->remainingSeconds(), 0);
    }

    // A song at another sample rate reopens the audio output: a short gap, but it plays on.
    void aSampleRateChangeDoesNotHang()
    {
        playUntil({song(First), song(OtherRate), song(Third)}, Third);
        QCOMPARE(heardFrames(First), SongFrames);
    }

};

LUMORA_TEST_MAIN(PlayUtilSoundTest)
#include "play_util_sound_test.moc"
