// bench_desktop_lyric: the desktop lyric window over real playback (libmpv, audio output "null"
// unless LUMORA_MPV_AO says otherwise) of a 130 s song with a word-timed lyric line of eight words every 3.2 s (as in a song), or every
// LINE_MS given as the first argument (400 makes the window work ten times as hard).
// Prints, for two rounds of 30 s with the window hidden and 30 s with it shown:
// - the CPU time of the process and of the UI thread, as a share of one core;
// - with the window shown, how long after the lyric time each line change came, measured
//   against the player's own position reports (the clock offset of the earliest report).
// Run under xvfb-run: `xvfb-run -a build/bench/lyrics/bench_desktop_lyric [LINE_MS]`.
#include "bench_home.h"
#include "event_wait.h"

#include "cached_songs.h"
#include "components/desktop_lyric/desktop_lyric_controller.h"
#include "components/desktop_lyric/desktop_lyric_text.h"
#include "components/desktop_lyric/desktop_lyric_window.h"
#include "framework/registry.h"
#include "platform/settings.h"
#include "service/play_service.h"
#include "utils/play/song_info_file.h"
#include "utils/play_util.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonObject>

#include <algorithm>
#include <cstdlib>
#include <clocale>
#include <cstdio>
#include <ctime>
#include <limits>

namespace {
// A line every LINE_MS (argument 1, default 3200 as in a song) of WordsPerLine words.
int LineMs = 3200;
constexpr int WordsPerLine = 8;
constexpr int PhaseMs = 30000;
constexpr int Rounds = 2;

QString timeTag(qint64 ms)
{
    return QStringLiteral("%1:%2.%3")
        .arg(ms / 60000, 2, 10, QLatin1Char('0'))
        .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000 / 10, 2, 10, QLatin1Char('0'));
}

// Lines of WordsPerLine words each, every LineMs, over `seconds`.
QString wordTimedLyric(int seconds)
{
    QStringList lines;
    for (qint64 at = 0; at < seconds * 1000; at += LineMs) {
        QString line = QStringLiteral("[%1]").arg(timeTag(at));
        for (int word = 0; word < WordsPerLine; ++word)
            line += QStringLiteral("<%1>词%2")
                        .arg(timeTag(at + word * LineMs / WordsPerLine))
                        .arg(at / LineMs % 100 * WordsPerLine + word);
        lines << line;
    }
    return lines.join(u'\n');
}

double cpuMs(clockid_t clock)
{
    timespec now {};
    clock_gettime(clock, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

struct Cpu
{
    double process;
    double ui;
};

Cpu cpuOver(int ms)
{
    const double process = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
    const double ui = cpuMs(CLOCK_THREAD_CPUTIME_ID);
    spinFor(ms);
    return { (cpuMs(CLOCK_PROCESS_CPUTIME_ID) - process) / ms * 100, (cpuMs(CLOCK_THREAD_CPUTIME_ID) - ui) / ms * 100 };
}

qint64 percentile(QList<qint64> values, double share)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(std::min<qsizetype>(values.size() - 1, qsizetype(share * values.size())));
}
} // namespace

int main(int argc, char **argv)
{
    if (argc > 1)
        LineMs = std::max(100, std::atoi(argv[1]));
    const BenchHome home;
    if (qEnvironmentVariableIsEmpty("LUMORA_MPV_AO"))
        qputenv("LUMORA_MPV_AO", "null");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    storage().open(SettingsStore::defaultFilePath());
    auto *player = framework::registry().put(new PlayService, QString(), true);
    if (!player->init())
        return 1;
    const PlayUtil::Entry entry = lumora::fixtures::cacheSong(home.path(), QStringLiteral("bench"), 130.0);
    QCoro::waitFor(SongInfoFile::update(QStringLiteral("bench"), QJsonObject { { "lyric", wordTimedLyric(130) } }));
    auto *engine = framework::registry().put(new PlayUtil(player), QString(), true);
    DesktopLyricController lyric(engine);
    engine->startNewQueue({ entry }, 0);
    if (!waitFor([engine] { return engine->isPlaying() && engine->lyricModel()->lines().size() > 100000 / LineMs; }))
        return 1;

    // The player's clock: wall time minus reported position, the smallest seen being the truest
    // (a report is read before it arrives, never after).
    QElapsedTimer wall;
    wall.start();
    qint64 offset = std::numeric_limits<qint64>::max();
    QObject::connect(player, &PlayService::positionChanged, [&](qint64 ms) {
        if (ms > 0)
            offset = std::min(offset, wall.elapsed() - ms);
    });
    struct Change
    {
        qint64 atMs;
        int line;
    };
    QList<Change> changes;
    bool recording = false;

    for (int round = 1; round <= Rounds; ++round) {
        lyric.setShown(false);
        const Cpu hidden = cpuOver(PhaseMs);
        lyric.setShown(true);
        DesktopLyricText *text = lyric.window()->text();
        if (round == 1)
            QObject::connect(text, &DesktopLyricText::playingTextChanged, [&] {
                if (recording)
                    changes.append({ wall.elapsed(), text->playingLine() });
            });
        spinFor(500);
        const int paintsBefore = text->paintCount();
        recording = true;
        const Cpu shown = cpuOver(PhaseMs);
        recording = false;
        std::printf("round %d: CPU hidden %.2f %% (UI thread %.2f %%), shown %.2f %% (UI thread %.2f %%); "
                    "%d paints shown (%.1f per second)\n",
            round, hidden.process, hidden.ui, shown.process, shown.ui, text->paintCount() - paintsBefore,
            (text->paintCount() - paintsBefore) * 1000.0 / PhaseMs);
    }

    const QList<LyricLine> &lines = engine->lyricModel()->lines();
    QList<qint64> late;
    qint64 earliest = std::numeric_limits<qint64>::max();
    for (const Change &change : std::as_const(changes)) {
        if (change.line < 0 || change.line >= lines.size())
            continue;
        const qint64 due = lines.at(change.line).timeMs + offset;
        late.append(change.atMs - due);
        earliest = std::min(earliest, change.atMs - due);
    }
    std::printf("line changes: %lld; after the lyric time: median %lld ms, 95th percentile %lld ms, max %lld ms; "
                "earliest %lld ms\n",
        qlonglong(late.size()), qlonglong(percentile(late, 0.5)), qlonglong(percentile(late, 0.95)),
        qlonglong(percentile(late, 1.0)), qlonglong(earliest));
    return 0;
}
