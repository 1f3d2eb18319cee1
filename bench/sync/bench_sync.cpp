// bench_sync: a playlist database of 20,000 songs and 200 playlists of 3,000 songs each (about
// 50 MB) pushed to and pulled back from an in-process lumora-localcloud by pressing the buttons
// of the "/sync" page. Prints the database size, the time of each, the longest UI-thread stall
// (a 5 ms timer probe; also over three idle seconds, to show what the machine's load alone does)
// and the process's peak resident memory after each.
#include "cloud_session.h"
#include "bench_home.h"
#include "event_wait.h"
#include "process_memory.h"
#include "stall_probe.h"

#include "components/collection_operate_components.h"
#include "framework/registry.h"
#include "pages/sync/sync_binding.h"
#include "pages/sync/sync_controller.h"
#include "pages/sync/sync_page.h"
#include "utils/db_util.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

#include <cstdio>

namespace {
constexpr int Songs = 20000;
constexpr int Playlists = 200;
constexpr int SongsPerPlaylist = 3000;

void fillDatabase()
{
    QSqlDatabase db = DbUtil::getCurrentDataBase();
    db.transaction();
    QSqlQuery song(db);
    song.prepare(QStringLiteral("INSERT INTO song (songId, songName, fileSize, fileExtension, createTime) VALUES (?, ?, ?, ?, ?)"));
    for (int i = 0; i < Songs; ++i) {
        song.addBindValue(QStringLiteral("%1").arg(i, 40, 16, QLatin1Char('0')));
        song.addBindValue(QStringLiteral("第%1首 歌曲的名字 Song number %1.flac").arg(i));
        song.addBindValue(4000000 + i);
        song.addBindValue(QStringLiteral("flac"));
        song.addBindValue(QStringLiteral("2024-03-01T08:15:30.123Z"));
        song.exec();
    }
    QSqlQuery collection(db);
    collection.prepare(QStringLiteral("INSERT INTO collection (collectionName, isFavorite, createTime) VALUES (?, 0, ?)"));
    QSqlQuery member(db);
    member.prepare(QStringLiteral("INSERT INTO songCollection (songId, collectionId) VALUES (?, ?)"));
    for (int p = 1; p <= Playlists; ++p) {
        collection.addBindValue(QStringLiteral("歌单 %1").arg(p));
        collection.addBindValue(QStringLiteral("2024-03-01 08:15:30"));
        collection.exec();
        for (int i = 0; i < SongsPerPlaylist; ++i) {
            member.addBindValue(QStringLiteral("%1").arg((p * 97 + i * 7) % Songs, 40, 16, QLatin1Char('0')));
            member.addBindValue(p);
            member.exec();
        }
    }
    db.commit();
}

qint64 peakResidentKiB()
{
    return processMemoryKiB(QStringLiteral("self"), "VmHWM");
}

struct Run
{
    qint64 ms;
    qint64 stall;
    double cpuMs; // the most CPU time between two ticks: the stall's own work, not the machine's
};

Run press(QPushButton *button, const framework::Observable<bool> &busy)
{
    StallProbe probe;
    probe.start();
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(button, Qt::LeftButton);
    waitFor([&] { return !busy(); }, 600000);
    const qint64 ms = clock.elapsed();
    return {ms, probe.stop(), probe.worstCpuMs()};
}
} // namespace

int main(int argc, char **argv)
{
    const BenchHome home;
    QApplication app(argc, argv);

    lumora::test::CloudSession session;
    if (!session.start() || session.signIn().isEmpty() || !session.linkDrive())
        return 1;
    fillDatabase();
    const qint64 bytes = QFileInfo(DbUtil::getDbFilePath()).size();
    // The home page's playlist list, which a pull reloads, as in the program.
    auto *collections = framework::registry().put(new CollectionOperateComponents);
    collections->getCollectionList();
    syncBinding();
    SyncPage page;
    page.resize(800, 600);
    page.show();
    QCoreApplication::processEvents();
    const qint64 before = peakResidentKiB();
    // What the machine's load alone does to the probe: three idle seconds.
    StallProbe idle;
    idle.start();
    spinFor(3000);
    const qint64 idleStall = idle.stop();

    const Run push = press(page.pushButton(), page.controller()->isPushing);
    const qint64 afterPush = peakResidentKiB();
    const qint64 compressed = QFileInfo(DbUtil::getDbFileFolder() + QStringLiteral("/UserDataOfLumora.data")).size();
    const Run pull = press(page.pullButton(), page.controller()->isPulling);
    const qint64 afterPull = peakResidentKiB();
    if (collections->collectionList().size() != Playlists)
        return 1;

    std::printf("database: %.1f MB (%d songs, %d playlists x %d), compressed %.1f MB\n", bytes / 1e6, Songs,
                Playlists, SongsPerPlaylist, compressed / 1e6);
    std::printf("idle: longest UI-thread stall %lld ms over 3 s\n", idleStall);
    std::printf("push: %lld ms, longest UI-thread stall %lld ms (most CPU between ticks %.1f ms), peak RSS %lld -> %lld MiB\n",
                push.ms, push.stall, push.cpuMs, before / 1024, afterPush / 1024);
    std::printf("pull: %lld ms, longest UI-thread stall %lld ms (most CPU between ticks %.1f ms), peak RSS %lld MiB\n",
                pull.ms, pull.stall, pull.cpuMs, afterPull / 1024);
    return 0;
}
