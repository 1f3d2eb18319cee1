// Even loudness, measured. First the background meter's speed: songs of three minutes decoded and
// measured, as a multiple of real time. Then normalisation through the player: songs of pink
// noise spread over 20 dB of loudness, each measured in the background on its first play, then
// played again and recorded from a PulseAudio null sink in real time; the recording's loudness
// against the target. Between the two, playback beside the meter: pink noise played and recorded
// while the meter measures the three-minute songs at idle priority, as it does beside playback,
// and the recording's drop-outs (underruns) counted. Prints tables; asserts nothing.
// Usage: loudness_bench [SONGS]
#include "cached_songs.h"
#include "null_sink_recorder.h"
#include "recording_toasts.h"

#include "platform/settings.h"
#include "service/loudness_meter.h"
#include "service/play_service.h"
#include "utils/play/loudness_level.h"
#include "utils/play/loudness_measuring.h"
#include "utils/play/song_info_file.h"
#include "utils/play/sound_state.h"
#include "utils/play_util.h"

#include <QCoroTask>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>

#include <ebur128.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {
constexpr int MeterSeconds = 180;
constexpr int PlaySeconds = 6;

// Pink noise, the same in both channels, `gainDb` from its full level.
bool makeNoise(const QString &path, double seconds, double gainDb, int seed)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
                  QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("anoisesrc=color=pink:amplitude=0.9:sample_rate=48000:duration=%1:seed=%2").arg(seconds).arg(seed),
                  QStringLiteral("-af"), QStringLiteral("volume=%1dB").arg(gainDb), QStringLiteral("-ac"), QStringLiteral("2"), path});
    return ffmpeg.waitForFinished(300000) && ffmpeg.exitCode() == 0;
}

bool waitUntil(const std::function<bool()> &condition, int ms = 60000)
{
    QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// The recording's loudness: its left channel, the same as the right, measured and counted twice.
double recordedLufs(const QVector<qint16> &frames)
{
    ebur128_state *state = ebur128_init(1, NullSinkRecorder::Rate, EBUR128_MODE_I);
    ebur128_add_frames_short(state, frames.constData(), size_t(frames.size()));
    double lufs = 0;
    ebur128_loudness_global(state, &lufs);
    ebur128_destroy(&state);
    return lufs + 10.0 * std::log10(2.0);
}

void meterSpeed(const QTemporaryDir &dir)
{
    std::printf("meter: %d s songs, decoded by a private engine into libebur128 (integrated + sample peak)\n", MeterSeconds);
    for (const char *extension : {"flac", "mp3", "ogg", "m4a"}) {
        const QString file = dir.filePath(QStringLiteral("meter.") + QLatin1String(extension));
        if (!makeNoise(file, MeterSeconds, -10, 1))
            continue;
        QElapsedTimer clock;
        clock.start();
        QString error;
        const std::optional<MeasuredLoudness> loudness = LoudnessMeter::measure(file, &error);
        const double seconds = clock.nsecsElapsed() / 1e9;
        if (!loudness) {
            std::printf("  %-5s failed: %s\n", extension, qPrintable(error));
            continue;
        }
        std::printf("  %-5s %6.1f LUFS peak %.3f  %5.0f ms  %6.0f× real time\n", extension, loudness->integratedLufs,
                    loudness->samplePeak, seconds * 1000, MeterSeconds / seconds);
    }
}

// Where the recording falls silent for a millisecond or more, between its first and last sound:
// how often, and the longest, in ms.
std::pair<int, double> dropOuts(const QVector<qint16> &frames)
{
    const auto sounding = [](qint16 sample) { return std::abs(sample) >= 64; };
    const auto first = std::find_if(frames.cbegin(), frames.cend(), sounding);
    const auto last = std::find_if(frames.crbegin(), frames.crend(), sounding).base();
    int count = 0;
    qsizetype longest = 0;
    for (auto at = first; at < last;) {
        const auto quietEnd = std::find_if(at, last, sounding);
        if (quietEnd - at >= NullSinkRecorder::Rate / 1000) {
            ++count;
            longest = std::max<qsizetype>(longest, quietEnd - at);
        }
        at = std::find_if_not(quietEnd, last, sounding);
    }
    return {count, longest * 1000.0 / NullSinkRecorder::Rate};
}

void playbackBesideTheMeter(const QTemporaryDir &dir, NullSinkRecorder &sink)
{
    const QString song = dir.filePath(QStringLiteral("played.flac"));
    if (!makeNoise(song, 60, -10, 7))
        return;
    PlayService player;
    if (!player.init() || !sink.record())
        return;
    player.open(song, true);
    waitUntil([&] { return player.position() > 500; });
    QThreadPool meterThread;
    meterThread.setMaxThreadCount(1);
    meterThread.setThreadPriority(QThread::IdlePriority);
    QElapsedTimer clock;
    clock.start();
    QFuture<int> measuring = QtConcurrent::run(&meterThread, [&dir] {
        int measured = 0;
        for (const char *extension : {"flac", "mp3", "ogg", "m4a"}) {
            QString error;
            measured += LoudnessMeter::measure(dir.filePath(QStringLiteral("meter.") + QLatin1String(extension)), &error) ? 1 : 0;
        }
        return measured;
    });
    waitUntil([&] { return measuring.isFinished(); }, 300000);
    const double seconds = clock.nsecsElapsed() / 1e9;
    sink.stopRecording();
    player.stop();
    const auto [count, longestMs] = dropOuts(sink.frames());
    std::printf("\nplayback beside the meter: %d songs of %d s measured in %.1f s (%.0f× real time) while a song "
                "played: %d drop-outs of 1 ms or more in %.1f s recorded, the longest %.1f ms\n",
                measuring.result(), MeterSeconds, seconds, measuring.result() * MeterSeconds / seconds, count,
                double(sink.frames().size()) / NullSinkRecorder::Rate, longestMs);
}
} // namespace

int main(int argc, char **argv)
{
    std::setlocale(LC_NUMERIC, "C");
    QCoreApplication app(argc, argv);
    const int songs = argc > 1 ? std::max(2, atoi(argv[1])) : 10;
    QTemporaryDir dir;
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("LUMORA_CACHE_DIR", home.filePath(QStringLiteral("cache")).toUtf8());
    meterSpeed(dir);

    NullSinkRecorder sink;
    if (!sink.start()) {
        std::printf("no PulseAudio server to record from\n");
        return 1;
    }
    playbackBesideTheMeter(dir, sink);
    RecordingToasts toasts;
    storage().open(SettingsStore::defaultFilePath());
    // Cached before the player's caches open, as songs played before are.
    QList<PlayUtil::Entry> entries;
    for (int i = 0; i < songs; ++i) {
        const QString id = QStringLiteral("song%1").arg(i);
        const QString file = dir.filePath(id + QStringLiteral(".flac"));
        if (!makeNoise(file, PlaySeconds, -2.0 - 20.0 * i / (songs - 1), i + 2))
            return 1;
        entries.append(lumora::fixtures::cacheAudioFile(file, id));
    }
    PlayService player;
    if (!player.init())
        return 1;
    PlayUtil playUtil(&player);
    playUtil.onInit();
    playUtil.sound()->loudness()->setMode(LoudnessLevel::ByTrack);

    std::printf("\nnormalised by track to %.0f LUFS: %d songs of %d s pink noise, recorded from the null sink\n",
                LoudnessLevel::TargetLufs, songs, PlaySeconds);
    std::printf("  %-8s %10s %10s %10s\n", "song", "source", "recorded", "off target");
    double worst = 0;
    for (const PlayUtil::Entry &entry : entries) {
        const QString id = entry.value(QStringLiteral("songId")).toString();
        const auto measured = [&] {
            const auto info = QCoro::waitFor(SongInfoFile::read(id));
            return info && info->contains(LoudnessMeasuring::LoudnessKey);
        };
        // The first play measures the song in the background; the second is recorded.
        playUtil.startNewQueue({entry}, 0);
        if (!waitUntil(measured)) {
            std::printf("  %-8s not measured\n", qPrintable(id));
            continue;
        }
        const double source = QCoro::waitFor(SongInfoFile::read(id))->value(LoudnessMeasuring::LoudnessKey).toDouble();
        playUtil.playOrPause();
        waitUntil([&] { return !playUtil.isPlaying(); });
        sink.record();
        playUtil.startNewQueue({entry}, 0);
        waitUntil([&] { return playUtil.isPlaying() && playUtil.position() >= (PlaySeconds - 1) * 1000; });
        sink.stopRecording();
        playUtil.playOrPause();
        const double recorded = recordedLufs(sink.frames());
        const double off = recorded - LoudnessLevel::TargetLufs;
        worst = std::max(worst, std::abs(off));
        std::printf("  %-8s %10.2f %10.2f %+10.2f\n", qPrintable(id), source, recorded, off);
    }
    std::printf("  largest distance from the target: %.2f LU\n", worst);
    return 0;
}
