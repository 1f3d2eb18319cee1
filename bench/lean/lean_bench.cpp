// lean_bench: resident memory and CPU time of the real program, signed in at home with its last
// queue restored against an in-process lumora-localcloud, beside two floors measured in the same
// rounds, one after the other: floor_player (an empty Qt window playing the same file through
// libmpv) and mpv's own player without video. Prints each figure's median and its ratio to the
// floor: idle memory also against the floor holding the same song open, paused, as the program
// holds its restored one, and CPU also as wake-ups per second, the steadier figure here. Asserts
// nothing. Run through bench/lean/lean_bench.sh, which gives it an X server, a null audio sink
// and the paths of the programs.
//
//   lean_bench LUMORA FLOOR [--rounds N] [--cpu-seconds S] [--loop SONGS]
//
// --loop SONGS plays a three-song queue around until SONGS songs have played, hidden in the
// tray, and prints the resident memory after the first song and at the end instead.
// --breakdown prints where the memory of the program goes, idle at home and playing streamed,
// through the memory_map.py named by LEAN_BENCH_MEMORY_MAP.
#include "cloud_session.h"
#include "desktop_stand_in.h"
#include "process_memory.h"

#include "platform/settings.h"
#include "platform/settings_store.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <vector>

namespace {
constexpr double LongSongSeconds = 120;
constexpr double ShortSongSeconds = 2;

void waitMs(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool mapsLibmpv(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libmpv.so");
}

// Three seconds after start, or on a loaded machine once the player engine the program loads
// after its first window is in, and a moment for the start-up work to settle.
void waitIdle(qint64 pid)
{
    waitMs(3000);
    if (mapsLibmpv(pid))
        return;
    QElapsedTimer clock;
    clock.start();
    while (!mapsLibmpv(pid) && clock.elapsed() < 20000)
        waitMs(100);
    waitMs(1500);
    std::printf("  (the player engine was in %.1f s late)\n", clock.elapsed() / 1000.0);
}

// The program's audio stream on the bench's sound server: none until a song is open (the engine
// opens its output paused), then whether it plays (not corked).
std::optional<bool> streamPlaying(qint64 pid)
{
    QProcess pactl;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    pactl.setProcessEnvironment(environment);
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("sink-inputs")});
    pactl.waitForFinished();
    const QByteArray owner = "application.process.id = \"" + QByteArray::number(pid) + '"';
    for (const QByteArray &input : pactl.readAllStandardOutput().split('#')) {
        if (input.contains(owner))
            return !input.contains("Corked: yes");
    }
    return std::nullopt;
}

// Waits up to `ms` for `condition`; false when it did not come.
template<typename Condition>
bool waitFor(Condition condition, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > ms)
            return false;
        waitMs(100);
    }
    return true;
}

// Idle once the restored song is open, paused, and the work of its load has settled (the heap is
// trimmed a second after it).
void waitSongOpen(qint64 pid)
{
    if (!waitFor([pid] { return streamPlaying(pid).has_value(); }, 30000))
        std::printf("  (the restored song did not open)\n");
    waitMs(1500);
}

double residentMiB(qint64 pid)
{
    const qint64 kib = processMemoryKiB(QString::number(pid), "VmRSS");
    return kib < 0 ? -1 : kib / 1024.0;
}

// One /proc file of each of the process's threads, by thread id; none once it has ended.
using TaskFiles = std::map<QString, QByteArray>;
TaskFiles taskFiles(qint64 pid, const QString &name)
{
    TaskFiles contents;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(tasks.filePath(task + u'/' + name));
        if (file.open(QIODevice::ReadOnly))
            contents.emplace(task, file.readAll());
    }
    return contents;
}

// CPU seconds a thread has run, by the scheduler's own clock (its "schedstat"). User and system
// time are counted in whole ticks, which only sample an audio player's bursts of a fraction of
// a millisecond.
double cpuSecondsOf(const QByteArray &schedstat)
{
    return schedstat.split(' ').first().toDouble() / 1e9;
}

// Context switches of a thread (its "status"): each is a wake-up.
double wakeupsOf(const QByteArray &status)
{
    double total = 0;
    for (const QByteArray &line : status.split('\n')) {
        if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
            total += line.mid(line.indexOf(':') + 1).trimmed().toDouble();
    }
    return total;
}

// What the threads alive at the end did since `before`. A thread that ended in between (a pooled
// thread expires after 30 idle seconds) drops out, rather than taking its whole life's count off
// the sum, as a sum over the living threads at both ends would.
double growth(const TaskFiles &before, const TaskFiles &after, double (*measure)(const QByteArray &))
{
    double total = 0;
    for (const auto &[task, text] : after) {
        const auto was = before.find(task);
        total += measure(text) - (was == before.end() ? 0 : measure(was->second));
    }
    return total;
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    file.open(QIODevice::ReadOnly);
    return QString::fromLatin1(file.readAll()).section(u' ', 0, 2);
}

struct Figures
{
    std::map<QString, std::vector<double>> values;

    void add(const QString &name, double value)
    {
        if (value < 0) {
            std::printf("  %-34s (the process had ended)\n", qPrintable(name));
            return;
        }
        values[name].push_back(value);
        std::printf("  %-34s %8.2f\n", qPrintable(name), value);
        std::fflush(stdout);
    }
    double median(const QString &name) const
    {
        auto found = values.find(name);
        if (found == values.end() || found->second.empty())
            return -1;
        std::vector<double> sorted = found->second;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
};

// CPU seconds over `seconds`, and wake-ups per second over the same time, as figures `name`
// ("… s") and `name` with "wake-ups/s" for its unit. This virtual machine moves the CPU figure
// by a factor of two from run to run (its CPUs pause now and then); wake-ups repeat within a few
// per cent.
void usageOver(Figures &figures, const QString &name, qint64 pid, int seconds)
{
    const TaskFiles cpuBefore = taskFiles(pid, QStringLiteral("schedstat"));
    const TaskFiles wakeupsBefore = taskFiles(pid, QStringLiteral("status"));
    waitMs(seconds * 1000);
    const TaskFiles cpuAfter = taskFiles(pid, QStringLiteral("schedstat"));
    const bool ended = cpuAfter.empty();
    figures.add(name + QStringLiteral(" s"), ended ? -1 : growth(cpuBefore, cpuAfter, cpuSecondsOf));
    figures.add(name + QStringLiteral(" wake-ups/s"),
                ended ? -1 : growth(wakeupsBefore, taskFiles(pid, QStringLiteral("status")), wakeupsOf) / seconds);
}

class Bench
{
public:
    Bench(QString lumora, QString floor, int cpuSeconds)
        : m_lumora(std::move(lumora))
        , m_floor(std::move(floor))
        , m_cpuSeconds(cpuSeconds)
    {
    }

    // The home the program starts in: signed in, drive linked, with `songs` songs in the queue.
    bool prepare(const QStringList &songs, double seconds)
    {
        qputenv("HOME", m_home.path().toUtf8());
        // The program's single-instance socket lives there: no other running copy answers it.
        qputenv("TMPDIR", m_home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral(".config")).toUtf8());
        qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral(".local/share")).toUtf8());
        qputenv("LUMORA_DOCUMENTS_DIR", m_home.filePath(QStringLiteral("Documents")).toUtf8());
        qputenv("LUMORA_CACHE_DIR", cacheDir().toUtf8());
        // No session bus: the credential key stays in the home, and no desktop service answers.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        if (!m_cloud.start())
            return false;
        for (const QString &name : songs)
            m_cloud.addTone(name, name.section(u'.', 0, 0), QStringLiteral("Bench"), seconds);
        if (m_cloud.signIn().isEmpty() || !m_cloud.linkDrive())
            return false;
        QJsonArray queue;
        for (const QString &name : songs)
            queue.append(m_cloud.queueEntry(name));
        Settings::currentPlayList.set(queue);
        Settings::currentOfPlayListIndex.set(0);
        Settings::playMode.set(1);
        storage().flush();
        m_file = QDir(m_cloud.musicDir()).filePath(songs.first());
        return m_desktop.hostTray();
    }

    // The program from the start of its queue, streamed when `streamed` (nothing cached).
    qint64 startLumora(bool streamed)
    {
        if (streamed)
            QDir(cacheDir()).removeRecursively();
        storage().open(SettingsStore::defaultFilePath());
        Settings::playProgress.set(0);
        Settings::currentOfPlayListIndex.set(0);
        storage().flush();
        return start(m_lumora, {});
    }

    void lumoraRound(Figures &figures, bool streamed)
    {
        const qint64 pid = startLumora(streamed);
        waitIdle(pid);
        waitSongOpen(pid);
        const QString how = streamed ? QStringLiteral("streamed") : QStringLiteral("cached");
        if (streamed)
            figures.add(QStringLiteral("lumora idle at home MiB"), residentMiB(pid));
        play(pid);
        waitMs(5000);
        figures.add(QStringLiteral("lumora playing %1 MiB").arg(how), residentMiB(pid));
        usageOver(figures, QStringLiteral("lumora CPU shown, %1").arg(how), pid, m_cpuSeconds);
        if (streamed) {
            hide(pid);
            usageOver(figures, QStringLiteral("lumora CPU hidden"), pid, m_cpuSeconds);
            figures.add(QStringLiteral("lumora hidden MiB"), residentMiB(pid));
        }
        stop();
    }

    void floorRound(Figures &figures)
    {
        qint64 pid = start(m_floor, {});
        waitMs(3000);
        figures.add(QStringLiteral("floor idle MiB"), residentMiB(pid));
        stop();
        pid = startFloorWithSongOpen();
        figures.add(QStringLiteral("floor song open, paused MiB"), residentMiB(pid));
        stop();
        pid = start(m_floor, {m_file});
        waitMs(5000);
        figures.add(QStringLiteral("floor playing MiB"), residentMiB(pid));
        usageOver(figures, QStringLiteral("floor CPU"), pid, m_cpuSeconds);
        stop();
        pid = start(QStringLiteral("mpv"), {QStringLiteral("--no-config"), QStringLiteral("--no-video"),
                                            QStringLiteral("--ao=pulse"), QStringLiteral("--really-quiet"), m_file});
        waitMs(5000);
        usageOver(figures, QStringLiteral("mpv CPU"), pid, m_cpuSeconds);
        stop();
    }

    void breakdown()
    {
        qint64 pid = start(m_floor, {});
        waitMs(3000);
        printMap(QStringLiteral("floor_player idle"), pid, m_floor);
        stop();
        pid = startFloorWithSongOpen();
        printMap(QStringLiteral("floor_player with the song open, paused"), pid, m_floor);
        stop();
        pid = startLumora(true);
        waitIdle(pid);
        waitSongOpen(pid);
        printMap(QStringLiteral("the program idle at home"), pid, m_lumora);
        play(pid);
        waitMs(5000);
        printMap(QStringLiteral("the program playing streamed"), pid, m_lumora);
        stop();
    }

    // Plays the queue around, hidden, until `songs` songs have played.
    void loop(int songs)
    {
        const qint64 pid = startLumora(false);
        waitIdle(pid);
        waitSongOpen(pid);
        play(pid);
        hide(pid);
        waitMs(int(ShortSongSeconds * 1000) + 1500);
        const double first = residentMiB(pid);
        std::printf("after the first song: %.1f MiB (load %s)\n", first, qPrintable(loadAverage()));
        std::fflush(stdout);
        QElapsedTimer clock;
        clock.start();
        waitMs(int((songs - 1) * ShortSongSeconds * 1000));
        const double last = residentMiB(pid);
        std::printf("after %d songs (%.0f s): %.1f MiB, %+.1f MiB (load %s)\n", songs, clock.elapsed() / 1000.0, last,
                    last - first, qPrintable(loadAverage()));
        stop();
    }

private:
    static void printMap(const QString &what, qint64 pid, const QString &program)
    {
        std::printf("\n%s, %.1f MiB (load %s)\n\n", qPrintable(what), residentMiB(pid), qPrintable(loadAverage()));
        std::fflush(stdout);
        QProcess::execute(QStringLiteral("python3"),
                          {qEnvironmentVariable("LEAN_BENCH_MEMORY_MAP"), QString::number(pid), program});
    }

    // The floor with the bench's song open, paused, as the program holds its restored song.
    qint64 startFloorWithSongOpen()
    {
        const qint64 pid = start(m_floor, {QStringLiteral("--paused"), m_file});
        waitSongOpen(pid);
        return pid;
    }

    QString cacheDir() const { return m_home.filePath(QStringLiteral("cache")); }

    qint64 start(const QString &program, const QStringList &arguments)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start(program, arguments);
        m_process.waitForStarted();
        return m_process.processId();
    }

    void stop()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished();
    }

    // The program's play/pause hot key, pressed on the X server's keyboard; returns once the
    // program's audio plays.
    static void play(qint64 pid)
    {
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+alt+KP_2")});
        if (!waitFor([pid] { return streamPlaying(pid).value_or(false); }, 10000))
            std::printf("  (the program did not start playing)\n");
    }

    void hide(qint64 pid)
    {
        m_desktop.requestClose(pid);
        waitMs(1000);
        if (m_desktop.showsWindow(pid))
            std::printf("  (the window did not hide to the tray)\n");
    }

    QTemporaryDir m_home;
    lumora::test::CloudSession m_cloud;
    DesktopStandIn m_desktop;
    QString m_lumora;
    QString m_floor;
    QString m_file;
    int m_cpuSeconds;
    QProcess m_process;
};

void printRatio(const Figures &f, const char *what, const QString &a, const QString &b)
{
    const double x = f.median(a), y = f.median(b);
    if (x >= 0 && y > 0)
        std::printf("%-44s %8.2f / %8.2f = %.2f×\n", what, x, y, x / y);
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("lumora"), QStringLiteral("the program"));
    parser.addPositionalArgument(QStringLiteral("floor"), QStringLiteral("floor_player"));
    const QCommandLineOption rounds(QStringLiteral("rounds"), QStringLiteral("rounds"), QStringLiteral("n"), QStringLiteral("3"));
    const QCommandLineOption cpu(QStringLiteral("cpu-seconds"), QStringLiteral("CPU window"), QStringLiteral("s"), QStringLiteral("30"));
    const QCommandLineOption loop(QStringLiteral("loop"), QStringLiteral("songs to play around"), QStringLiteral("songs"));
    const QCommandLineOption breakdown(QStringLiteral("breakdown"), QStringLiteral("where the memory goes"));
    parser.addOptions({rounds, cpu, loop, breakdown});
    parser.process(app);
    if (parser.positionalArguments().size() != 2)
        parser.showHelp(2);

    Bench bench(parser.positionalArguments().at(0), parser.positionalArguments().at(1), parser.value(cpu).toInt());
    if (parser.isSet(loop)) {
        if (!bench.prepare({QStringLiteral("one.mp3"), QStringLiteral("two.mp3"), QStringLiteral("three.mp3")}, ShortSongSeconds))
            return 1;
        bench.loop(parser.value(loop).toInt());
        return 0;
    }
    if (!bench.prepare({QStringLiteral("long.mp3")}, LongSongSeconds))
        return 1;
    if (parser.isSet(breakdown)) {
        bench.breakdown();
        return 0;
    }
    Figures figures;
    for (int round = 1; round <= parser.value(rounds).toInt(); ++round) {
        std::printf("round %d (load %s)\n", round, qPrintable(loadAverage()));
        bench.lumoraRound(figures, true);
        bench.floorRound(figures);
        bench.lumoraRound(figures, false);
    }
    std::printf("\nmedians, load at the end %s\n", qPrintable(loadAverage()));
    printRatio(figures, "idle at home, MiB (program / floor)", QStringLiteral("lumora idle at home MiB"), QStringLiteral("floor idle MiB"));
    printRatio(figures, "idle at home, MiB (program / floor, song open)", QStringLiteral("lumora idle at home MiB"), QStringLiteral("floor song open, paused MiB"));
    printRatio(figures, "playing streamed, MiB (program / floor)", QStringLiteral("lumora playing streamed MiB"), QStringLiteral("floor playing MiB"));
    printRatio(figures, "playing cached, MiB (program / floor)", QStringLiteral("lumora playing cached MiB"), QStringLiteral("floor playing MiB"));
    printRatio(figures, "CPU shown, streamed, s (program / floor)", QStringLiteral("lumora CPU shown, streamed s"), QStringLiteral("floor CPU s"));
    printRatio(figures, "CPU shown, cached, s (program / floor)", QStringLiteral("lumora CPU shown, cached s"), QStringLiteral("floor CPU s"));
    printRatio(figures, "CPU hidden in the tray, s (program / mpv)", QStringLiteral("lumora CPU hidden s"), QStringLiteral("mpv CPU s"));
    printRatio(figures, "floor CPU / mpv CPU", QStringLiteral("floor CPU s"), QStringLiteral("mpv CPU s"));
    printRatio(figures, "wake-ups shown, streamed, /s (program / floor)", QStringLiteral("lumora CPU shown, streamed wake-ups/s"), QStringLiteral("floor CPU wake-ups/s"));
    printRatio(figures, "wake-ups shown, cached, /s (program / floor)", QStringLiteral("lumora CPU shown, cached wake-ups/s"), QStringLiteral("floor CPU wake-ups/s"));
    printRatio(figures, "wake-ups hidden, /s (program / mpv)", QStringLiteral("lumora CPU hidden wake-ups/s"), QStringLiteral("mpv CPU wake-ups/s"));
    return 0;
}
