/*
 * Plays two generated sine songs through PlayUtil and PlayService, records the output from a null
 * sink and compares the loudest sample with the level each loudness mode should give. Qt Test runs
 * the slots in declaration order, and the playing tests depend on it: the first needs songs with
 * no stored loudness, the second has them measured, and the later ones reuse those stored values
 * and the ByTrack mode left set. The last two tests work on JSON values alone and need no sound.
 */
#include "platform/settings.h"
#include "service/play_service.h"
#include "utils/play/loudness_level.h"
#include "utils/play/loudness_measuring.h"
#include "utils/play/song_info_file.h"
#include "utils/play/sound_state.h"
#include "utils/play_util.h"

#include "cached_songs.h"
#include "null_sink_recorder.h"
#include "recording_toasts.h"
#include "test_main.h"

#include <QCoroTask>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <clocale>
#include <cmath>

namespace {
constexpr int WaitMs = 60000;
constexpr int SongSeconds = 3;

// A 997 Hz sine of the same amplitude in both channels measures 20·log10(amplitude) LUFS. Both
// songs are of one album.
struct SineSong
{
    const char *id;
    double amplitude;
    double lufs() const { return 20.0 * std::log10(amplitude); }
};
constexpr SineSong Loud{"loud", 0.5};     // −6 LUFS
constexpr SineSong Quiet{"quiet", 0.0316}; // −30 LUFS
// Peak amplitude of a sine at the target loudness, by the same rule as lufs(). The rows of
// gainIsLimitedByThePeak_data put the target at −18 LUFS, so this is about 0.126.
const double TargetAmplitude = std::pow(10.0, LoudnessLevel::TargetLufs / 20.0);

bool makeSine(const QString &path, double amplitude)
{
    const QString channel = QStringLiteral("%1*sin(2*PI*997*t)").arg(amplitude);
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                                            QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                                            QStringLiteral("-i"),
                                            QStringLiteral("aevalsrc=%1|%1:s=48000:d=%2").arg(channel).arg(SongSeconds),
                                            QStringLiteral("-metadata"), QStringLiteral("album=Sines"), path});
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitCode() == 0;
}

// Turns an amplitude ratio into dB: 0.5 gives −6.02, 0 gives minus infinity and a negative ratio
// gives NaN. The last two fail a check of the form abs(x) < limit, so silence or a failed
// recording cannot pass as a match.
double decibels(double ratio)
{
    return 20.0 * std::log10(ratio);
}
} // namespace

// Even loudness through the real engine, recorded from a null sink: songs without gain tags are
// measured in the background, and then play near the target level.
class PlayUtilLoudnessTest : public QObject
{
    Q_OBJECT
    QTemporaryDir m_audio;
    NullSinkRecorder m_sink;
    RecordingToasts m_toasts;
    PlayService *m_player = nullptr;
    PlayUtil *m_playUtil = nullptr;
    QHash<QString, PlayUtil::Entry> m_entries;

    LoudnessLevel *loudness() const { return m_playUtil->sound()->loudness(); }

    // Reads the stored information anew on each call. When there is none the object is empty, so
    // contains() is false and a QTRY check can go on polling.
    QJsonObject info(const SineSong &song) const
    {
        return QCoro::waitFor(SongInfoFile::read(QString::fromLatin1(song.id))).value_or(QJsonObject());
    }

    // The loudest sample heard while the song played a while, 1.0 full scale.
    double heardAmplitude(const SineSong &song)
    {
        m_playUtil->startNewQueue({m_entries.value(QString::fromLatin1(song.id))}, 0);
        // QTRY macros leave the enclosing function with a bare return, which a function returning
        // double does not allow, so the wait sits in a lambda. A timeout still fails the test, but
        // the code below runs on.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(m_playUtil->isPlaying() && m_playUtil->position() > 300, WaitMs); }();
        if (!m_sink.record())
            return -1;
        QTest::qWait(800);
        m_sink.stopRecording();
        m_playUtil->playOrPause();
        const QVector<qint16> &frames = m_sink.frames();
        // std::abs() works on the sample promoted to int, so −32768 becomes 32768 without overflow
        // and the result is at most 1.0. An empty recording gives 0.0.
        const auto loudest = std::max_element(frames.cbegin(), frames.cend(),
                                              [](qint16 a, qint16 b) { return std::abs(a) < std::abs(b); });
        return loudest == frames.cend() ? 0.0 : std::abs(*loudest) / 32768.0;
    }

private Q_SLOTS:
    void initTestCase()
    {
        std::setlocale(LC_NUMERIC, "C");
        if (!m_sink.start())
            QSKIP("no PulseAudio server to record from");
        storage().open(SettingsStore::defaultFilePath());
        for (const SineSong &song : {Loud, Quiet}) {
            const QString file = m_audio.filePath(QString::fromLatin1(song.id) + QStringLiteral(".flac"));
            QVERIFY(makeSine(file, song.amplitude));
            m_entries.insert(QString::fromLatin1(song.id), lumora::fixtures::cacheAudioFile(file, QString::fromLatin1(song.id)));
        }
        m_player = new PlayService;
        QVERIFY(m_player->init());
        m_playUtil = new PlayUtil(m_player);
        m_playUtil->onInit();
    }

    void cleanupTestCase()
    {
        delete m_playUtil;
        delete m_player;
    }

    // Off is the default, and the songs play at their own level: nothing is measured either.
    void offLeavesTheLevelAlone()
    {
        QCOMPARE(loudness()->mode(), LoudnessLevel::Off);
        for (const SineSong &song : {Loud, Quiet}) {
            const double heard = heardAmplitude(song);
            QVERIFY2(std::abs(decibels(heard / song.amplitude)) < 0.1, qPrintable(QString::number(heard)));
            QVERIFY(!info(song).contains(LoudnessMeasuring::LoudnessKey));
        }
    }

    // A song without gain tags is measured once cached and played; the value is kept with its
    // information and brings it to the target from then on.
    void untaggedSongsAreMeasuredAndBroughtToTheTarget()
    {
        loudness()->setMode(LoudnessLevel::ByTrack);
        QCOMPARE(Settings::loudnessMode.get(), LoudnessLevel::ByTrack);
        for (const SineSong &song : {Loud, Quiet}) {
            heardAmplitude(song);
            QTRY_VERIFY_WITH_TIMEOUT(info(song).contains(LoudnessMeasuring::LoudnessKey), WaitMs);
            const QJsonObject stored = info(song);
            QVERIFY2(std::abs(stored.value(LoudnessMeasuring::LoudnessKey).toDouble() - song.lufs()) < 0.3,
                     qPrintable(QString::number(stored.value(LoudnessMeasuring::LoudnessKey).toDouble())));
            QVERIFY(std::abs(stored.value(LoudnessMeasuring::PeakKey).toDouble() - song.amplitude) < 0.01);
        }
        // Now the stored values apply: Loud, at −6.02 LUFS, is lowered by about 12 dB and Quiet,
        // at −30, is raised by about 12, both ending near an amplitude of 0.126.
        for (const SineSong &song : {Loud, Quiet}) {
            const double heard = heardAmplitude(song);
            QVERIFY2(std::abs(decibels(heard / TargetAmplitude)) < 0.5,
                     qPrintable(QStringLiteral("%1 heard at %2 dB from the target").arg(song.id).arg(decibels(heard / TargetAmplitude))));
        }
    }

    // Songs handed over ahead of their start join at their own level: in 10 ms steps from the first
    // sound to the last, the recording stays near the target through the join.
    void joinedSongsEachPlayAtTheTarget()
    {
        // Recording starts before the queue does, so that the very first sound is in it.
        QVERIFY(m_sink.record());
        m_playUtil->startNewQueue({m_entries.value(QString::fromLatin1(Loud.id)), m_entries.value(QString::fromLatin1(Quiet.id))}, 0);
        QTRY_COMPARE_WITH_TIMEOUT(m_playUtil->currentSongId(), QString::fromLatin1(Quiet.id), WaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(m_playUtil->position() > 500, WaitMs);
        m_sink.stopRecording();
        m_playUtil->playOrPause();
        const QVector<qint16> &frames = m_sink.frames();
        // The threshold lies between the target amplitude, about 0.126, and Quiet's own 0.0316. If
        // Quiet played without its gain it would not count as sounding, last would fall near the
        // join and the length check below would fail.
        const auto sounding = [](qint16 sample) { return std::abs(sample) > 0.05 * 32768; };
        const qsizetype first = std::find_if(frames.cbegin(), frames.cend(), sounding) - frames.cbegin();
        // Counting back from the end gives one past the last sounding sample. With no sound at
        // all, first is the size and last is 0, which the length check catches.
        const qsizetype last = frames.crend() - std::find_if(frames.crbegin(), frames.crend(), sounding);
        const qsizetype join = first + SongSeconds * NullSinkRecorder::Rate;
        QVERIFY(last - join > NullSinkRecorder::Rate / 2);
        // The 10 ms window of [from, to) farthest from the target: its distance in dB, and where it
        // starts in ms from the join.
        const auto worstOff = [&](qsizetype from, qsizetype to) {
            // About ten cycles of the 997 Hz tone, so each window holds full peaks of the wave and
            // its loudest sample stands for its level.
            constexpr qsizetype Window = NullSinkRecorder::Rate / 100;
            std::pair<double, double> worst{0, 0};
            for (qsizetype at = from; at + Window <= to; at += Window) {
                const qint16 loudest = *std::max_element(frames.cbegin() + at, frames.cbegin() + at + Window,
                                                         [](qint16 a, qint16 b) { return std::abs(a) < std::abs(b); });
                // A window of pure silence gives minus infinity, which beats any finite distance,
                // so a gap is reported as the worst spot.
                const double off = decibels(std::abs(loudest) / 32768.0 / TargetAmplitude);
                if (std::abs(off) > std::abs(worst.first))
                    worst = {off, (at - join) * 1000.0 / NullSinkRecorder::Rate};
            }
            return worst;
        };
        // The windows start afresh at the join, so none straddles the change of gain. Were Loud's
        // gain kept for Quiet, Quiet would be some 24 dB too low.
        for (const auto &[from, to] : {std::pair(first, join), std::pair(join, last)}) {
            const auto [offDb, atMs] = worstOff(from, to);
            QVERIFY2(std::abs(offDb) < 1.0, qPrintable(QStringLiteral("%1 dB at %2 ms from the join").arg(offDb).arg(atMs)));
        }
    }

    // By album, once both songs of the album are measured, each gets the album's gain: the loud
    // one stays louder than the quiet one by what it was.
    void albumModeKeepsTheAlbumsOwnBalance()
    {
        const QJsonObject stored = info(Quiet);
        // Both songs are equally long, so the album is the plain mean of their energies: (0.25 +
        // 0.001) / 2 ≈ 0.1255, or about −9.0 LUFS.
        const double albumLufs = 10.0 * std::log10((std::pow(10.0, Loud.lufs() / 10.0) + std::pow(10.0, Quiet.lufs() / 10.0)) / 2);
        QVERIFY2(std::abs(stored.value(LoudnessMeasuring::AlbumLoudnessKey).toDouble() - albumLufs) < 0.3,
                 qPrintable(QString::number(stored.value(LoudnessMeasuring::AlbumLoudnessKey).toDouble())));
        QCOMPARE(info(Loud).value(LoudnessMeasuring::AlbumLoudnessKey), stored.value(LoudnessMeasuring::AlbumLoudnessKey));
        loudness()->setMode(LoudnessLevel::ByAlbum);
        for (const SineSong &song : {Loud, Quiet}) {
            const double heard = heardAmplitude(song);
            // What is left once the expected gain of −18 + 9.0 ≈ −9 dB is taken off. One gain for
            // both songs keeps them 24 dB apart.
            const double offDb = decibels(heard / song.amplitude) - (LoudnessLevel::TargetLufs - albumLufs);
            QVERIFY2(std::abs(offDb) < 0.5, qPrintable(QStringLiteral("%1 heard %2 dB off the album's gain").arg(song.id).arg(offDb)));
        }
        loudness()->setMode(LoudnessLevel::ByTrack);
    }

    // The preamp lifts the level.
    void preampLiftsTheLevel()
    {
        // Quiet gets about 12 + 6 = 18 dB, which brings its peak to about 0.25, too far below full
        // scale to be limited.
        loudness()->setPreampDb(6.0);
        const double heard = heardAmplitude(Quiet);
        // Preamp and mode are put back before the check, since a failing QVERIFY2 returns at once.
        loudness()->setPreampDb(0.0);
        loudness()->setMode(LoudnessLevel::Off);
        QVERIFY2(std::abs(decibels(heard / TargetAmplitude) - 6.0) < 0.5, qPrintable(QString::number(heard)));
    }

    // The gain never lifts the loudest sample past full scale.
    void gainIsLimitedByThePeak_data()
    {
        QTest::addColumn<QJsonObject>("info");
        QTest::addColumn<double>("preampDb");
        QTest::addColumn<LoudnessLevel::Mode>("mode");
        QTest::addColumn<double>("gainDb");
        const QString lufs = LoudnessMeasuring::LoudnessKey;
        const QString peak = LoudnessMeasuring::PeakKey;
        const QString albumLufs = LoudnessMeasuring::AlbumLoudnessKey;
        const QString albumPeak = LoudnessMeasuring::AlbumPeakKey;
        const auto byTrack = LoudnessLevel::ByTrack;
        const auto byAlbum = LoudnessLevel::ByAlbum;
        // The expected gain is the smaller of target − loudness + preamp and the room up to full
        // scale, −20·log10(peak). Here −18 + 30 = 12 dB fits within the 20 dB that a peak of 0.1
        // allows.
        QTest::newRow("room below the peak") << QJsonObject{{lufs, -30.0}, {peak, 0.1}} << 0.0 << byTrack << 12.0;
        QTest::newRow("held by the peak") << QJsonObject{{lufs, -30.0}, {peak, 0.5}} << 0.0 << byTrack << -decibels(0.5);
        QTest::newRow("preamp held by the peak") << QJsonObject{{lufs, -20.0}, {peak, 0.5}} << 12.0 << byTrack << -decibels(0.5);
        QTest::newRow("lowered") << QJsonObject{{lufs, -6.0}, {peak, 1.0}} << 0.0 << byTrack << -12.0;
        // A peak of 0 gives no usable limit, and the loudness alone would ask for 52 dB, so
        // silence is a case of its own with no gain.
        QTest::newRow("silent") << QJsonObject{{lufs, -70.0}, {peak, 0.0}} << 0.0 << byTrack << 0.0;
        QTest::newRow("not measured") << QJsonObject() << 6.0 << byTrack << 0.0;
        const QJsonObject ofAlbum{{lufs, -30.0}, {peak, 0.1}, {albumLufs, -20.0}, {albumPeak, 0.5}};
        QTest::newRow("album by track") << ofAlbum << 0.0 << byTrack << 12.0;
        QTest::newRow("album, held by the album's peak") << ofAlbum << 12.0 << byAlbum << -decibels(0.5);
        QTest::newRow("album") << ofAlbum << 0.0 << byAlbum << 2.0;
        // Without album values, ByAlbum falls back to the song's own: −18 + 30 = 12.
        QTest::newRow("album not known") << QJsonObject{{lufs, -30.0}, {peak, 0.1}} << 0.0 << byAlbum << 12.0;
    }

    void gainIsLimitedByThePeak()
    {
        QFETCH(QJsonObject, info);
        QFETCH(double, preampDb);
        QFETCH(LoudnessLevel::Mode, mode);
        QFETCH(double, gainDb);
        QVERIFY(std::abs(LoudnessLevel::measuredGainDb(info, preampDb, mode) - gainDb) < 1e-9);
    }

    // The album's values wait for every song of it; the loudness is averaged by energy.
    void albumValuesOfItsSongs()
    {
        const QString lufs = LoudnessMeasuring::LoudnessKey;
        const QString peak = LoudnessMeasuring::PeakKey;
        QVERIFY(LoudnessMeasuring::albumValues({QJsonObject{{lufs, -10.0}, {peak, 0.5}}, QJsonObject()}).isEmpty());
        const QJsonObject album =
            LoudnessMeasuring::albumValues({QJsonObject{{lufs, -10.0}, {peak, 0.5}}, QJsonObject{{lufs, -20.0}, {peak, 0.9}}});
        // Energies 0.1 and 0.01 average to 0.055, about −12.6 LUFS, where averaging the decibels
        // would give −15. The peak is the larger of the two, not a mean.
        QVERIFY(std::abs(album.value(LoudnessMeasuring::AlbumLoudnessKey).toDouble() - 10.0 * std::log10(0.055)) < 1e-9);
        QCOMPARE(album.value(LoudnessMeasuring::AlbumPeakKey).toDouble(), 0.9);
    }
};

LUMORA_TEST_MAIN(PlayUtilLoudnessTest)
#include "play_util_loudness_test.moc"
