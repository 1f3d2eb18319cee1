// bench_playlists: the home window signed in against an in-process lumora-localcloud, with
// 10,000 songs of half Chinese, half Latin names. Prints the time and the longest UI-thread stall
// (a 5 ms timer probe) of: adding the 10,000 songs selected on a library page to a playlist;
// storing their pinyin sort keys in the background; opening the 10,000-song playlist page sorted
// by pinyin (keys not stored yet, as in a file from before they were kept, and keys stored) and by
// date, until its rows are painted; and showing the grid of 200 playlists.
#include "cloud_session.h"
#include "bench_home.h"
#include "event_wait.h"
#include "stall_probe.h"

#include "app/main_window.h"
#include "components/collection_membership.h"
#include "components/collection_operate_components.h"
#include "app/app.h"
#include "framework/registry.h"
#include "framework/ui/navigator.h"
#include "models/song_collection.h"
#include "pages/allSong/all_song_controller.h"
#include "pages/allSong/all_song_list_view.h"
#include "pages/home/home_controller.h"
#include "pages/home/home_page.h"
#include "pages/index/index_page.h"
#include "pages/songList/song_list_controller.h"
#include "pages/songList/song_list_page.h"
#include "platform/logger.h"
#include "platform/settings.h"
#include "service/play_service.h"
#include "utils/db/collection_db_operator.h"
#include "utils/db/db_statement.h"
#include "utils/db/song_collection_db_operator.h"
#include "utils/db_util.h"

#include <QApplication>
#include <QListView>
#include <QRandomGenerator>
#include <QThreadPool>

#include <clocale>
#include <cstdio>

namespace {
constexpr int SongCount = 10000;
constexpr int PlaylistCount = 200;

QList<Song> makeSongs(const QString &prefix)
{
    QRandomGenerator random(7);
    QList<Song> songs;
    for (int i = 0; i < SongCount; ++i) {
        Song song;
        song.songId = prefix + QString::number(i);
        QString name;
        if (i % 2) {
            for (int c = 0; c < 4; ++c)
                name += QChar(char16_t(0x4E00 + random.bounded(0x51A5)));
        } else {
            name = QStringLiteral("Track %1 of the night").arg(random.bounded(100000));
        }
        song.songName = name + QStringLiteral(".mp3");
        song.fileSize = 4000000 + i;
        song.fileExtension = QStringLiteral("mp3");
        song.createTime = QStringLiteral("2023-01-01T00:00:00.000Z");
        songs.append(song);
    }
    return songs;
}

qint64 newPlaylist(const QString &name)
{
    CollectionDbOperator::insert({{QStringLiteral("collectionName"), name},
                                  {QStringLiteral("createTime"), QStringLiteral("2024-01-01 00:00:00")}});
    return *CollectionDbOperator::getCollectionListFromDb().constLast().id;
}

struct Figure
{
    qint64 ms;
    qint64 stall;
    qint64 built = -1; // the page constructed (opening only)
    qint64 listed = -1; // the rows listed by the worker (opening only)
    double cpu = 0; // the most UI-thread CPU time between two probe ticks
};

// Adds the songs to a fresh playlist the way the batch sheet does when it closes.
Figure batchAdd(CollectionOperateComponents *collections, const QList<Song> &songs, const QString &name)
{
    const qint64 id = newPlaylist(name);
    collections->getCollectionList();
    const QString tag = QStringLiteral("bench-") + name;
    auto *library = framework::registry().put(new AllSongController({}), tag);
    library->setBatchMode(true);
    for (const Song &song : songs)
        library->addSelectedSong(song.songId, song);
    collections->membership()->getBatchSongRelation();
    collections->membership()->toggleTicked(id);
    StallProbe probe;
    QElapsedTimer clock;
    probe.start();
    clock.start();
    collections->membership()->submitRelationBatch(tag);
    waitFor([&] { return !library->isBatchMode(); });
    const Figure figure{clock.elapsed(), probe.stop(), -1, -1, probe.worstCpuMs()};
    framework::registry().remove<AllSongController>(tag);
    return figure;
}

// Opens the playlist page the way a sidebar click does, until its rows show.
Figure openPlaylist(HomeController *home, HomePage *page, qint64 id, qint64 sortType)
{
    Settings::sortTypeOfSongList.set(sortType);
    home->toIndexPage();
    QCoreApplication::processEvents();
    StallProbe probe;
    QElapsedTimer clock;
    probe.start();
    clock.start();
    home->openCollection(id);
    const qint64 built = clock.elapsed();
    auto *shown = qobject_cast<SongListPage *>(page->nestedNavigator()->currentPage());
    qint64 listed = -1;
    QObject::connect(shown->controller(), &SongListController::listChanged, shown, [&] { listed = clock.elapsed(); });
    waitForPaint(shown->listView()->viewport(),
                 [&] { return !shown->controller()->isLoading() && !shown->controller()->songsOfCollection().isEmpty(); });
    const qint64 painted = clock.elapsed();
    return {painted, probe.stop(), built, listed, probe.worstCpuMs()};
}
} // namespace

int main(int argc, char **argv)
{
    const BenchHome home;
    qputenv("LUMORA_MPV_AO", "null");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    setApplicationFont(); // as the program does at its start
    // The per-song records of the set-up would cost more than what is measured.
    Logger::setRootLevel(Logger::Info);

    lumora::test::CloudSession session;
    if (!session.start() || session.signIn().isEmpty() || !session.linkDrive())
        return 1;
    framework::registry().put(new PlayService, QString(), true);
    MainWindow window;
    window.resize(MainWindow::StartSize);
    window.show();
    window.navigator()->push(QStringLiteral("/home"));
    auto *homePage = qobject_cast<HomePage *>(window.navigator()->currentPage());
    auto *homeController = framework::registry().find<HomeController>();
    auto *collections = framework::registry().find<CollectionOperateComponents>();
    QCoreApplication::processEvents();

    const QList<Song> songs = makeSongs(QStringLiteral("s"));
    const Figure added = batchAdd(collections, songs, QStringLiteral("big"));
    const Figure again = batchAdd(collections, songs, QStringLiteral("big again"));
    const qint64 big = *CollectionDbOperator::getCollectionListFromDb().constFirst().id;
    // The new songs' keys are being stored in the background since the first batch.
    QElapsedTimer keying;
    keying.start();
    QThreadPool::globalInstance()->waitForDone();
    const qint64 keysStored = keying.elapsed();

    QSqlDatabase db = DbUtil::getCurrentDataBase();
    DbStatement::run(db, QStringLiteral("DELETE FROM songSortKey"));
    const Figure pinyinUnkeyed = openPlaylist(homeController, homePage, big, 4); // stores them again
    const Figure pinyinFirst = openPlaylist(homeController, homePage, big, 4);
    const Figure pinyinAgain = openPlaylist(homeController, homePage, big, 5);
    const Figure byDate = openPlaylist(homeController, homePage, big, 2);

    for (int p = 2; p < PlaylistCount; ++p) {
        const qint64 id = newPlaylist(QStringLiteral("歌单 %1").arg(p));
        QList<SongCollection> memberships;
        for (const Song &song : songs.mid((p * 50) % (SongCount - 50), 50))
            memberships.append({song.songId, id});
        SongCollectionDbOperator::batchInsertSongAndSongCollection({}, memberships);
    }
    homeController->toIndexPage();
    QCoreApplication::processEvents();
    StallProbe probe;
    QElapsedTimer clock;
    probe.start();
    clock.start();
    collections->getCollectionList();
    QCoreApplication::processEvents();
    const qint64 gridStall = probe.stop();
    const Figure grid{clock.elapsed(), gridStall, -1, -1, probe.worstCpuMs()};
    auto *index = qobject_cast<IndexPage *>(homePage->nestedNavigator()->currentPage());

    std::printf("batch-add 10,000 new songs to a playlist: %lld ms (longest stall %lld ms, %.1f ms of UI-thread CPU)\n",
                added.ms, added.stall, added.cpu);
    std::printf("batch-add the same 10,000 songs to a second playlist: %lld ms (longest stall %lld ms, %.1f ms of UI-thread "
                "CPU)\n",
                again.ms, again.stall, again.cpu);
    std::printf("their sort keys stored in the background, done %lld ms after the second batch\n", keysStored);
    const auto printOpening = [](const char *what, const Figure &figure) {
        std::printf("%s: %lld ms to rows painted (page built at %lld ms, rows listed at %lld ms; longest stall %lld "
                    "ms, %.1f ms of UI-thread CPU)\n",
                    what, figure.ms, figure.built, figure.listed, figure.stall, figure.cpu);
    };
    printOpening("open the 10,000-song playlist by pinyin A-Z, keys not stored (computed and stored)", pinyinUnkeyed);
    printOpening("open it by pinyin A-Z, keys stored", pinyinFirst);
    printOpening("open it by pinyin Z-A, keys stored", pinyinAgain);
    printOpening("open it by date (newest first)", byDate);
    std::printf("grid of %d playlists reloaded and shown: %lld ms (longest stall %lld ms, %.1f ms of UI-thread CPU)\n",
                index ? index->grid()->model()->rowCount() : -1, grid.ms, grid.stall, grid.cpu);
    return 0;
}
