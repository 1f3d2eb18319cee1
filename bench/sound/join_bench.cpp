// Joins of two songs through the player, recorded from a PulseAudio null sink in real time, for
// WAV, FLAC, MP3, Ogg Vorbis, Opus and M4A pairs, opened from files and streamed over loopback
// HTTP: the silence inserted at the join and the samples lost against the songs' own decoded
// lengths (ffmpeg). Prints a table; asserts nothing.
// Usage: join_bench [ROUNDS]
#include "local_http_server.h"
#include "null_sink_recorder.h"

#include "service/play_service.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {
constexpr double SongSeconds = 3.0;
// Samples of the test tones (a 0.5 sine) stay above this except at a zero crossing, which takes
// one sample: a quieter run of MinSilentRun samples or more is silence.
constexpr int Quiet = 300;
constexpr int MinSilentRun = 4;

bool makeSine(const QString &path, int frequency)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
                  QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("aevalsrc=0.5*sin(2*PI*%1*t)|0.5*sin(2*PI*%1*t):d=%2:s=48000").arg(frequency).arg(SongSeconds),
                  path});
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitCode() == 0;
}

// The song's length as a decoder gives it, in frames at 48 kHz.
qint64 decodedFrames(const QString &path)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                                            QStringLiteral("-i"), path, QStringLiteral("-f"), QStringLiteral("s16le"),
                                            QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-ar"),
                                            QStringLiteral("48000"), QStringLiteral("-")});
    ffmpeg.waitForFinished(120000);
    return ffmpeg.readAllStandardOutput().size() / 4;
}

struct Join
{
    qint64 heard = 0;          // frames of sound between the first and the last
    qint64 silence = 0;        // frames of silence between them
    qint64 longestSilence = 0;
};

Join analyse(const QVector<qint16> &frames)
{
    Join join;
    qsizetype first = -1;
    qsizetype last = -1;
    for (qsizetype i = 0; i < frames.size(); ++i) {
        if (std::abs(frames[i]) > Quiet) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0)
        return join;
    qint64 run = 0;
    for (qsizetype i = first; i <= last; ++i) {
        if (std::abs(frames[i]) <= Quiet) {
            ++run;
            continue;
        }
        if (run >= MinSilentRun) {
            join.silence += run;
            join.longestSilence = std::max(join.longestSilence, run);
        }
        run = 0;
    }
    join.heard = (last - first + 1) - join.silence;
    return join;
}

// Plays `first` with `second` handed over, until the second has ended.
bool playPair(PlayService &player, const QString &first, const QString &second)
{
    QEventLoop loop;
    bool advanced = false;
    bool ended = false;
    const auto handOver = QObject::connect(&player, &PlayService::durationChanged, &loop, [&] {
        if (!advanced)
            player.queueNext(second);
    });
    const auto moved = QObject::connect(&player, &PlayService::advanced, &loop, [&] { advanced = true; });
    const auto done = QObject::connect(&player, &PlayService::completed, &loop, [&] {
        ended = advanced;
        loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    player.open(first, true);
    loop.exec();
    QObject::disconnect(handOver);
    QObject::disconnect(moved);
    QObject::disconnect(done);
    // What the audio output still holds plays out before the recording stops.
    QEventLoop settle;
    QTimer::singleShot(1000, &settle, &QEventLoop::quit);
    settle.exec();
    player.stop();
    return ended;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    NullSinkRecorder sink;
    if (!sink.start())
        return 1;
    PlayService player;
    if (!player.init())
        return 1;
    QTemporaryDir dir;
    LocalHttpServer server;
    std::printf("| pair | source | expected frames | lost frames | silence inserted (ms, total / longest) |\n");
    std::printf("|---|---|---|---|---|\n");
    for (const char *format : {"wav", "flac", "mp3", "ogg", "opus", "m4a"}) {
        const QString a = dir.filePath(QStringLiteral("a.") + QLatin1String(format));
        const QString b = dir.filePath(QStringLiteral("b.") + QLatin1String(format));
        if (!makeSine(a, 440) || !makeSine(b, 660)) {
            std::printf("| %s | — | ffmpeg failed | | |\n", format);
            continue;
        }
        const qint64 expected = decodedFrames(a) + decodedFrames(b);
        server.serve(QStringLiteral("/a.") + QLatin1String(format), readAll(a));
        server.serve(QStringLiteral("/b.") + QLatin1String(format), readAll(b));
        for (const bool streamed : {false, true}) {
            const QString first = streamed ? server.url(QStringLiteral("/a.") + QLatin1String(format)).toString() : a;
            const QString second = streamed ? server.url(QStringLiteral("/b.") + QLatin1String(format)).toString() : b;
            for (int round = 0; round < rounds; ++round) {
                if (!sink.record())
                    return 1;
                const bool joined = playPair(player, first, second);
                sink.stopRecording();
                const Join join = analyse(sink.frames());
                std::printf("| %s | %s | %lld | %lld%s | %.2f / %.2f |\n", format, streamed ? "streamed" : "file",
                            static_cast<long long>(expected), static_cast<long long>(expected - join.heard),
                            joined ? "" : " (did not join)", join.silence * 1000.0 / NullSinkRecorder::Rate,
                            join.longestSilence * 1000.0 / NullSinkRecorder::Rate);
                std::fflush(stdout);
            }
        }
    }
    return 0;
}
