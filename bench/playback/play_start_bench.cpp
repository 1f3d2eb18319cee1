// Time from open(file, play) to the first position reports, for a local file and for the same
// file streamed over loopback HTTP, beside a bare `mpv --ao=null` run on the file; and the
// resident memory while playing. Prints figures; asserts nothing.
#include "audio_fixtures.h"
#include "local_http_server.h"
#include "process_memory.h"

#include "service/play_service.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
constexpr int Runs = 15;
// "Audio has started": the position has moved this far.
constexpr qint64 StartedMs = 50;

struct Start
{
    double firstReportMs = -1;  // first position report above 0
    double startedMs = -1;      // first report at or past StartedMs
};

Start timeOpen(PlayService &player, const QString &target)
{
    Start start;
    QEventLoop loop;
    QElapsedTimer clock;
    const auto connection = QObject::connect(&player, &PlayService::positionChanged, &loop, [&](qint64 ms) {
        if (ms > 0 && start.firstReportMs < 0)
            start.firstReportMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        if (ms >= StartedMs) {
            start.startedMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            loop.quit();
        }
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    clock.start();
    player.open(target, true);
    loop.exec();
    QObject::disconnect(connection);
    player.stop();
    return start;
}

double bareMpvMs(const QString &mpv, const QString &file)
{
    QProcess process;
    QElapsedTimer clock;
    clock.start();
    process.start(mpv, {QStringLiteral("--no-config"), QStringLiteral("--ao=null"), QStringLiteral("--vo=null"),
                        QStringLiteral("--really-quiet"), QStringLiteral("--length=%1").arg(StartedMs / 1000.0), file});
    process.waitForFinished(10000);
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

long residentKiB()
{
    return long(processMemoryKiB(QStringLiteral("self"), "VmRSS"));
}

void report(const char *what, const std::vector<Start> &starts)
{
    std::vector<double> first, started;
    for (const Start &s : starts) {
        first.push_back(s.firstReportMs);
        started.push_back(s.startedMs);
    }
    std::printf("%-34s first position report: median %6.1f ms, min %6.1f, max %6.1f; position >= %lld ms: median %6.1f ms\n",
                what, median(first), *std::min_element(first.begin(), first.end()),
                *std::max_element(first.begin(), first.end()), static_cast<long long>(StartedMs), median(started));
}
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("LUMORA_MPV_AO"))
        qputenv("LUMORA_MPV_AO", "null");
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString file = lumora::fixtures::makeTaggedTone(dir.filePath(QStringLiteral("bench.mp3")),
                                                         {QStringLiteral("Bench"), {QStringLiteral("A")}, {}, {}, true}, 30);
    if (file.isEmpty())
        return 1;
    QFile audio(file);
    audio.open(QIODevice::ReadOnly);
    LocalHttpServer server;
    server.serve(QStringLiteral("/bench.mp3"), audio.readAll());

    const long idleKiB = residentKiB();
    PlayService player;
    QElapsedTimer initClock;
    initClock.start();
    if (!player.init())
        return 1;
    const double initMs = static_cast<double>(initClock.nsecsElapsed()) / 1e6;
    const Start cold = timeOpen(player, file);
    std::printf("init %.1f ms; first open after init: first report %.1f ms, position >= %lld ms at %.1f ms\n", initMs,
                cold.firstReportMs, static_cast<long long>(StartedMs), cold.startedMs);

    std::vector<Start> local, streamed;
    for (int i = 0; i < Runs; ++i) {
        local.push_back(timeOpen(player, file));
        streamed.push_back(timeOpen(player, server.url(QStringLiteral("/bench.mp3")).toString()));
    }
    report("local file (warm player)", local);
    report("loopback HTTP (warm player)", streamed);

    const QString mpv = QStandardPaths::findExecutable(QStringLiteral("mpv"));
    if (mpv.isEmpty()) {
        std::printf("mpv CLI not installed: no bare figure\n");
    } else {
        std::vector<double> bare;
        for (int i = 0; i < Runs; ++i)
            bare.push_back(bareMpvMs(mpv, file));
        std::printf("bare `mpv --ao=null --length=%.2f` whole process: median %6.1f ms\n", StartedMs / 1000.0,
                    median(bare));
    }

    player.open(file, true);
    QEventLoop wait;
    QTimer::singleShot(2000, &wait, &QEventLoop::quit);
    wait.exec();
    std::printf("resident memory: %ld KiB before the player, %ld KiB after 2 s of playing (core library only, no window)\n",
                idleKiB, residentKiB());
    return 0;
}
