// Times the library database operations users wait on: adding 10,000 songs to a playlist,
// listing a 10,000-song playlist in each order and with a search, and the list of 200 playlists.
// Runs on a throw-away documents folder; prints one line per figure (median and worst of the runs).

#include "models/song.h"
#include "platform/settings.h"
#include "utils/db/collection_db_operator.h"
#include "utils/db/db_statement.h"
#include "utils/db/song_collection_db_operator.h"
#include "utils/db/song_db_operator.h"
#include "utils/db_util.h"
#include "utils/song_sort_key.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <time.h>

namespace {
constexpr int s_songCount = 10000;
constexpr int s_playlistCount = 200;

struct Runs
{
    QList<double> wallMs;
    QList<double> cpuMs; // this thread's CPU time: steadier than wall time on a shared machine
};

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

void report(const char *what, const Runs &runs)
{
    std::printf("%-58s wall median %8.2f min %8.2f ms | cpu median %8.2f ms (%lld runs)\n", what,
                median(runs.wallMs), *std::min_element(runs.wallMs.begin(), runs.wallMs.end()), median(runs.cpuMs),
                static_cast<long long>(runs.wallMs.size()));
}

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

Runs timeRuns(int runs, const std::function<void()> &work)
{
    Runs result;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        const double cpuStart = threadCpuMs();
        timer.start();
        work();
        result.wallMs.append(timer.nsecsElapsed() / 1e6);
        result.cpuMs.append(threadCpuMs() - cpuStart);
    }
    return result;
}

// Half Latin, half Chinese file names, as a real library mixes them.
QList<Song> makeSongs(const QString &prefix, int count)
{
    QRandomGenerator random(7);
    QList<Song> songs;
    for (int i = 0; i < count; ++i) {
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

void batchAdd(qint64 collectionId, const QList<Song> &songs)
{
    QList<SongCollection> memberships;
    for (const Song &song : songs)
        memberships.append({song.songId, collectionId});
    SongCollectionDbOperator::batchInsertSongAndSongCollection(songs, memberships);
}

void useFreshDrive(int n)
{
    Settings::driveId.set(QStringLiteral("bench%1").arg(n));
    DbUtil::init();
}

void benchBatchAdd()
{
    const QList<Song> songs = makeSongs(QStringLiteral("b"), s_songCount);
    int drive = 0;
    Runs runs;
    for (int run = 0; run < 5; ++run) {
        useFreshDrive(++drive);
        const qint64 id = newPlaylist(QStringLiteral("big"));
        const Runs one = timeRuns(1, [&] { batchAdd(id, songs); });
        runs.wallMs += one.wallMs;
        runs.cpuMs += one.cpuMs;
    }
    report("batch add 10,000 songs to an empty playlist", runs);
}

void benchListing()
{
    useFreshDrive(100);
    // A library of 200 playlists: one holds all 10,000 songs, each other one 50 of them.
    const QList<Song> songs = makeSongs(QStringLiteral("s"), s_songCount);
    const qint64 big = newPlaylist(QStringLiteral("big"));
    batchAdd(big, songs);
    for (int p = 1; p < s_playlistCount; ++p) {
        QList<SongCollection> memberships;
        const qint64 id = newPlaylist(QStringLiteral("list %1").arg(p));
        for (const Song &song : songs.mid((p * 50) % (s_songCount - 50), 50))
            memberships.append({song.songId, id});
        SongCollectionDbOperator::batchInsertSongAndSongCollection({}, memberships);
    }

    QSqlDatabase db = DbUtil::getCurrentDataBase();
    report("store the pinyin sort keys of 10,000 new songs", timeRuns(1, [&] { SongSortKey::fillMissing(db); }));
    const char *const sortNames[] = {"", "1 shuffled", "2 newest first", "3 oldest first", "4 by name, keys stored",
                                     "5 by name, keys stored"};
    for (int sortType = 1; sortType <= 5; ++sortType) {
        const QByteArray label = QByteArray("10,000-song playlist, sort ") + sortNames[sortType];
        report(label.constData(), timeRuns(15, [&] { SongDbOperator::getSongsOfCollectionFromDb(big, QString(), sortType); }));
    }
    // A file from before the keys were kept: its first listing by name computes and stores them.
    DbStatement::run(db, QStringLiteral("DELETE FROM songSortKey"));
    report("10,000-song playlist, sort 4 by name, keys not stored", timeRuns(1, [&] {
               SongDbOperator::getSongsOfCollectionFromDb(big, QString(), 4);
           }));
    report("10,000-song playlist, search \"night\" (half match), sort 2", timeRuns(15, [&] {
               SongDbOperator::getSongsOfCollectionFromDb(big, QStringLiteral("night"), 2);
           }));
    report("10,000-song playlist, search \"zzz\" (no match), sort 2", timeRuns(15, [&] {
               SongDbOperator::getSongsOfCollectionFromDb(big, QStringLiteral("zzz"), 2);
           }));
    report("50-song playlist among 200, sort 2", timeRuns(15, [&] {
               SongDbOperator::getSongsOfCollectionFromDb(big + 100, QString(), 2);
           }));
    report("playlist list, 200 playlists, 19,950 memberships", timeRuns(15, [] {
               CollectionDbOperator::getCollectionListFromDb();
           }));
    report("first song of a playlist (cover lookup)", timeRuns(15, [&] {
               CollectionDbOperator::getFirstSongIdOfCollection(big + 100);
           }));
    report("delete a 50-song playlist", timeRuns(5, [&] {
               static qint64 next = big + 1;
               CollectionDbOperator::deleteById(next++);
           }));
}
} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("LUMORA_DOCUMENTS_DIR", home.path().toUtf8());
    QCoreApplication app(argc, argv);
    storage().open(SettingsStore::defaultFilePath());
    benchBatchAdd();
    benchListing();
    DbUtil::close();
    return 0;
}
