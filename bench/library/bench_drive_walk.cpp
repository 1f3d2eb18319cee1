// bench_drive_walk: the drive index's walks against an in-process lumora-localcloud serving a
// generated music folder (default 100,000 songs in 5,000 folders; `--songs N --folders M`).
// Prints the first full walk's time and the longest UI-thread stall during it (a 5 ms timer
// probe, wall clock and UI-thread CPU), the index file's size, the process's resident memory,
// then the re-walk after 10 folders changed: its time and how many folders it listed.
#include "bench_home.h"
#include "cloud_session.h"
#include "process_memory.h"
#include "stall_probe.h"

#include "generated_library.h"
#include "platform/settings.h"
#include "utils/db_util.h"
#include "utils/drive_index/drive_index_store.h"
#include "utils/drive_index/drive_walker.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>
#include <QTest>

#include <cstdio>

namespace {
// Runs the walk to its end; its wall time in milliseconds.
qint64 walk(DriveWalker &walker, StallProbe &probe)
{
    QElapsedTimer clock;
    clock.start();
    probe.start();
    walker.start();
    QTest::qWaitFor([&walker] { return !walker.isRunning(); }, 3600 * 1000);
    return clock.elapsed();
}

// A new song in each of the first `count` album folders.
void changeFolders(const QString &musicDir, int count)
{
    QDirIterator artists(musicDir, QDir::Dirs | QDir::NoDotAndDotDot);
    int changed = 0;
    while (artists.hasNext() && changed < count) {
        QDirIterator albums(artists.next(), QDir::Dirs | QDir::NoDotAndDotDot);
        if (!albums.hasNext())
            continue;
        QFile song(albums.next() + QStringLiteral("/新加的歌.mp3"));
        if (song.open(QIODevice::WriteOnly))
            ++changed;
    }
}
} // namespace

int main(int argc, char **argv)
{
    const BenchHome home;
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({{"songs", "Songs in the generated folder.", "N", "100000"},
                       {"folders", "Folders in the generated folder.", "M", "5000"}});
    parser.process(app);
    const localcloud::GeneratedLibrary generated{parser.value("songs").toInt(), parser.value("folders").toInt()};

    lumora::test::CloudSession session;
    if (!session.start())
        return 1;
    QElapsedTimer clock;
    clock.start();
    generated.writeTo(session.musicDir());
    std::printf("generated %d songs in %d folders: %lld ms\n", generated.songs, generated.folders, clock.elapsed());
    if (session.signIn().isEmpty() || !session.linkDrive())
        return 1;

    const QString path = DriveIndexStore::pathIn(DbUtil::getDbFileFolder());
    DriveWalker walker(path, Settings::musicLibraryFileId.get());
    StallProbe probe;
    const qint64 firstMs = walk(walker, probe);
    std::printf("first walk: %lld ms, %lld folders, %lld files; longest stall %lld ms, most UI-thread CPU between ticks %.1f ms\n",
                firstMs, walker.foldersListed(), walker.filesListed(), probe.stop(), probe.worstCpuMs());
    std::printf("index file: %.1f MiB (with its log: %.1f MiB); resident memory %.1f MiB\n",
                QFileInfo(path).size() / 1048576.0,
                (QFileInfo(path).size() + QFileInfo(path + QStringLiteral("-wal")).size()) / 1048576.0,
                processMemoryKiB(QStringLiteral("self"), "VmRSS") / 1024.0);

    changeFolders(session.musicDir(), 10);
    QSet<QString> listed;
    QObject::connect(&walker, &DriveWalker::listingRequested, [&listed](const QString &id) { listed.insert(id); });
    const qint64 rewalkMs = walk(walker, probe);
    std::printf("re-walk after 10 changed folders: %lld ms, %lld folders listed; longest stall %lld ms\n", rewalkMs,
                qint64(listed.size()), probe.stop());
    return 0;
}
