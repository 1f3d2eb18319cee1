// An equalizer change while a 1 kHz tone plays, recorded from a PulseAudio null sink in real
// time: how long after the change the sound departs from its level (by 1 dB) and settles (within
// 1 dB of its new level), counted from the position the player reports as heard at the change,
// and the largest step between two samples around the change against the tone's own largest
// step. Changes by retuning the running filter and by building the chain anew. Prints a table;
// asserts nothing.
// Usage: equalizer_bench [ROUNDS]
#include "null_sink_recorder.h"

#include "platform/settings_store.h"
#include "service/play_service.h"
#include "utils/play/equalizer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {
constexpr int ToneHz = 1000;
constexpr int Band = 5; // 1 kHz
constexpr double Amplitude = 0.25;
constexpr int Rate = NullSinkRecorder::Rate;
constexpr int Period = Rate / ToneHz;

void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool makeTone(const QString &path, int seconds)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
                  QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("aevalsrc=%1*sin(2*PI*%2*t)|%1*sin(2*PI*%2*t):d=%3:s=48000").arg(Amplitude).arg(ToneHz).arg(seconds),
                  path});
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitCode() == 0;
}

// The tone's peak over the period starting at `at`.
double peakAt(const QVector<qint16> &frames, qsizetype at)
{
    double peak = 0;
    for (qsizetype i = at; i < at + Period && i < frames.size(); ++i)
        peak = std::max(peak, std::abs(double(frames.at(i))));
    return peak;
}

struct Change
{
    double departMs = qQNaN();
    double settleMs = qQNaN();
    double stepRatio = qQNaN(); // largest step around the change / the tone's own largest step
};

// `heardAtMs`: the song's position heard when the change was asked for; the level goes from
// `before` to `after` (peaks).
Change analyse(const QVector<qint16> &song, double heardAtMs, double before, double after)
{
    Change change;
    const qsizetype from = qsizetype(heardAtMs * Rate / 1000.0);
    const double departLimit = std::pow(10.0, (after < before ? -1.0 : 1.0) / 20.0) * before;
    qsizetype departed = -1;
    for (qsizetype at = std::max<qsizetype>(0, from - Rate / 10); at + Period < song.size(); at += Period / 4) {
        const double peak = peakAt(song, at);
        if (departed < 0 && (after < before ? peak < departLimit : peak > departLimit))
            departed = at;
        if (departed >= 0 && std::abs(20.0 * std::log10(std::max(peak, 1.0) / after)) < 1.0) {
            change.departMs = (departed - from) * 1000.0 / Rate;
            change.settleMs = (at - from) * 1000.0 / Rate;
            break;
        }
    }
    if (departed < 0)
        return change;
    const double ownStep = 2.0 * std::sin(M_PI * ToneHz / Rate) * std::max(before, after);
    int largest = 0;
    for (qsizetype i = std::max<qsizetype>(1, departed - Rate / 20); i < departed + Rate / 5 && i < song.size(); ++i)
        largest = std::max(largest, std::abs(song.at(i) - song.at(i - 1)));
    change.stepRatio = largest / ownStep;
    return change;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 4;
    QTemporaryDir dir;
    storage().open(dir.filePath(QStringLiteral("settings.json")));
    NullSinkRecorder sink;
    if (!sink.start())
        return 1;
    const QString tone = dir.filePath(QStringLiteral("tone.wav"));
    if (!makeTone(tone, 4 + 2 * rounds))
        return 1;
    PlayService player;
    if (!player.init())
        return 1;
    player.setPositionPace(5);
    qint64 reportedMs = 0;
    QElapsedTimer sinceReport;
    QObject::connect(&player, &PlayService::positionChanged, &player, [&](qint64 ms) {
        reportedMs = ms;
        sinceReport.start();
    });
    Equalizer equalizer;
    equalizer.choosePreset(Equalizer::CustomName);
    equalizer.setEnabled(true);

    std::printf("| way | change | departs after | settles after | largest step / tone's own |\n|---|---|---|---|---|\n");
    for (const bool retune : {true, false}) {
        for (int band = 0; band < Equalizer::BandCount; ++band)
            equalizer.setGain(band, 0);
        player.setAudioFilters(equalizer.filterChain());
        if (!sink.record())
            return 1;
        player.open(tone, true);
        QList<double> heardAt;
        for (int round = 0; round < rounds; ++round) {
            for (const double gain : {-12.0, 0.0}) {
                wait(1000);
                const Equalizer::Gains from = equalizer.gains();
                equalizer.setGain(Band, gain);
                heardAt.append(double(reportedMs + sinceReport.elapsed()));
                if (retune)
                    player.retuneAudioFilters(equalizer.filterChain(), equalizer.retuneFrom(from));
                else
                    player.setAudioFilters(equalizer.filterChain());
            }
        }
        wait(1000);
        sink.stopRecording();
        player.stop();
        const QVector<qint16> &frames = sink.frames();
        const auto first = std::find_if(frames.cbegin(), frames.cend(), [](qint16 s) { return s != 0; });
        const QVector<qint16> song(first, frames.cend());
        const double loud = Amplitude * 32767.0;
        const double quiet = loud * std::pow(10.0, -12.0 / 20.0);
        for (int i = 0; i < heardAt.size(); ++i) {
            const bool down = i % 2 == 0;
            const Change change = analyse(song, heardAt.at(i), down ? loud : quiet, down ? quiet : loud);
            std::printf("| %s | %s | %.1f ms | %.1f ms | %.2f |\n", retune ? "retune" : "rebuild",
                        down ? "0 → −12 dB" : "−12 → 0 dB", change.departMs, change.settleMs, change.stepRatio);
        }
    }
    return 0;
}
