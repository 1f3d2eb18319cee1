// Replays a generated listening trace through the song cache's eviction and through plain LRU at
// the same cap, and prints the share of plays served from the cache and the bytes fetched.
//
// The trace (seeded, so every run replays the same one): a library of albums with song sizes
// spread like real files (a few MiB for most, lossless ones far larger); 90 days of listening in
// one to three sessions a day. A session is an album played through, a shuffle of the listener's
// favourites (a few songs far more often than the rest, the set drifting over the weeks), or
// discovery of songs from anywhere in the library, mostly heard once. The playing song and the
// next two of its session are kept, as the player keeps them.
//
//   build/bench/cache/bench_cache_policy [seed]

#include "platform/cache_eviction.h"

#include <QCoreApplication>
#include <QHash>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <random>

namespace {
constexpr qint64 MiB = 1024 * 1024;
constexpr qint64 MinuteMs = 60 * 1000;
constexpr qint64 DayMs = 24 * 60 * MinuteMs;

struct Library
{
    QList<qint64> sizes;          // by song
    QList<QList<int>> albums;     // song numbers in track order
};

struct Play
{
    qint64 atMs;
    int song;
    QList<int> next; // the next songs of the session
};

Library makeLibrary(std::mt19937 &random)
{
    Library library;
    std::lognormal_distribution<double> mp3(std::log(7.5), 0.35);
    std::lognormal_distribution<double> lossless(std::log(32.0), 0.3);
    std::uniform_int_distribution<int> tracks(8, 16);
    std::bernoulli_distribution isLossless(0.15);
    for (int album = 0; album < 250; ++album) {
        const bool flac = isLossless(random);
        QList<int> songs;
        for (int track = tracks(random); track > 0; --track) {
            songs << int(library.sizes.size());
            library.sizes << qint64((flac ? lossless(random) : mp3(random)) * MiB);
        }
        library.albums << songs;
    }
    return library;
}

// Index into n items, item i drawn with weight 1 / (i + 1): a few far more often than the rest.
int zipf(std::mt19937 &random, int n)
{
    static QHash<int, std::discrete_distribution<int>> by;
    if (!by.contains(n)) {
        std::vector<double> weights;
        for (int i = 0; i < n; ++i)
            weights.push_back(1.0 / (i + 1));
        by.insert(n, std::discrete_distribution<int>(weights.begin(), weights.end()));
    }
    return by[n](random);
}

QList<Play> makeTrace(std::mt19937 &random, const Library &library)
{
    const int songCount = int(library.sizes.size());
    std::uniform_int_distribution<int> anySong(0, songCount - 1);
    std::uniform_int_distribution<int> sessionsADay(1, 3);
    std::uniform_int_distribution<int> sessionLength(10, 25);
    std::uniform_int_distribution<int> kind(0, 9);
    std::uniform_int_distribution<qint64> songMinutes(3, 5);
    QList<int> favourites;
    for (int i = 0; i < 40; ++i)
        favourites << anySong(random);
    // The albums the listener returns to, most often the first.
    QList<int> likedAlbums;
    for (int i = 0; i < 30; ++i)
        likedAlbums << std::uniform_int_distribution<int>(0, int(library.albums.size()) - 1)(random);

    QList<Play> trace;
    for (int day = 0; day < 90; ++day) {
        // Tastes drift: every ten days a few favourites give way to songs just discovered.
        if (day % 10 == 9) {
            for (int i = 0; i < 6; ++i)
                favourites[std::uniform_int_distribution<int>(0, 39)(random)] = anySong(random);
        }
        qint64 at = day * DayMs + 8 * 60 * MinuteMs;
        for (int session = sessionsADay(random); session > 0; --session) {
            QList<int> songs;
            const int k = kind(random);
            if (k < 3) {
                const bool liked = k < 2;
                const int album = liked ? likedAlbums[zipf(random, 30)]
                                        : std::uniform_int_distribution<int>(0, int(library.albums.size()) - 1)(random);
                songs = library.albums[album];
            } else if (k < 7) {
                for (int n = sessionLength(random); n > 0; --n)
                    songs << favourites[zipf(random, 40)];
            } else {
                for (int n = sessionLength(random); n > 0; --n)
                    songs << anySong(random);
            }
            for (int i = 0; i < songs.size(); ++i) {
                trace << Play{at, songs[i], songs.mid(i + 1, 2)};
                at += songMinutes(random) * MinuteMs;
            }
            at += 3 * 60 * MinuteMs;
        }
    }
    return trace;
}

struct Result
{
    qint64 plays = 0;
    qint64 hits = 0;
    qint64 fetched = 0;
};

enum class Policy { ByValue, LeastRecent };

Result replay(const QList<Play> &trace, const Library &library, qint64 cap, Policy policy)
{
    QHash<int, CachedSong> cached;
    qint64 used = 0;
    Result result;
    for (const Play &play : trace) {
        ++result.plays;
        const QString key = QString::number(play.song);
        auto it = cached.find(play.song);
        if (it != cached.end()) {
            ++result.hits;
            it->weight = CacheValue::afterPlay(it->weight, it->lastPlayMs, play.atMs);
            it->lastPlayMs = play.atMs;
            continue;
        }
        const qint64 bytes = library.sizes[play.song];
        result.fetched += bytes;
        cached.insert(play.song, CachedSong{key, bytes, play.atMs, 1.0});
        used += bytes;
        if (used <= cap)
            continue;
        QSet<QString> keep{key};
        for (int next : play.next)
            keep.insert(QString::number(next));
        QList<CachedSong> songs = cached.values();
        if (policy == Policy::LeastRecent) {
            // Plain LRU: the value of every song is the same, so the last play alone decides.
            for (CachedSong &song : songs)
                song.weight = 1.0;
        }
        const QStringList victims = chooseEvictions(songs, used - cap, keep, play.atMs);
        for (const QString &victim : victims) {
            used -= cached.value(victim.toInt()).bytes;
            cached.remove(victim.toInt());
        }
    }
    return result;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const unsigned seed = argc > 1 ? unsigned(std::stoul(argv[1])) : 26u;
    std::mt19937 random(seed);
    const Library library = makeLibrary(random);
    const QList<Play> trace = makeTrace(random, library);
    qint64 librarySize = 0;
    for (qint64 size : library.sizes)
        librarySize += size;
    QSet<int> distinct;
    for (const Play &play : trace)
        distinct.insert(play.song);
    QTextStream out(stdout);
    out << "seed " << seed << ": " << library.sizes.size() << " songs (" << librarySize / MiB << " MiB), "
        << trace.size() << " plays of " << distinct.size() << " songs over 90 days\n";
    out << "cap      | by value: hits  fetched  | LRU: hits  fetched  | fetched saved\n";
    for (const qint64 cap : {512 * MiB, 1024 * MiB, 2048 * MiB, 5120 * MiB}) {
        const Result value = replay(trace, library, cap, Policy::ByValue);
        const Result lru = replay(trace, library, cap, Policy::LeastRecent);
        const auto share = [](const Result &r) { return QString::number(100.0 * r.hits / r.plays, 'f', 1) + u'%'; };
        out << QStringLiteral("%1 MiB").arg(cap / MiB, 5) << " | " << share(value) << "  " << value.fetched / MiB
            << " MiB | " << share(lru) << "  " << lru.fetched / MiB << " MiB | "
            << QString::number(100.0 * (lru.fetched - value.fetched) / lru.fetched, 'f', 1) << "%\n";
    }
    return 0;
}
