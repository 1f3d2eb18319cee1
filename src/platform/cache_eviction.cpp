#include "platform/cache_eviction.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
double halfLivesBetween(qint64 fromMs, qint64 toMs)
{
    return double(std::max<qint64>(toMs - fromMs, 0)) / double(CacheValue::HalfLife.count());
}
} // namespace

double CacheValue::afterPlay(double weight, qint64 lastPlayMs, qint64 nowMs)
{
    return weight * std::exp2(-halfLivesBetween(lastPlayMs, nowMs)) + 1.0;
}

double CacheValue::log2At(double weight, qint64 lastPlayMs, qint64 nowMs)
{
    if (!(weight > 0))
        return -std::numeric_limits<double>::infinity();
    return std::log2(weight) - halfLivesBetween(lastPlayMs, nowMs);
}

QStringList chooseEvictions(QList<CachedSong> songs, qint64 bytesToFree, const QSet<QString> &keep, qint64 nowMs)
{
    QStringList chosen;
    if (bytesToFree <= 0)
        return chosen;
    struct Ranked
    {
        double value;
        const CachedSong *song;
    };
    QList<Ranked> ranked;
    ranked.reserve(songs.size());
    for (const CachedSong &song : songs) {
        if (!keep.contains(song.key))
            ranked.append({CacheValue::log2At(song.weight, song.lastPlayMs, nowMs), &song});
    }
    std::sort(ranked.begin(), ranked.end(), [](const Ranked &a, const Ranked &b) {
        if (a.value != b.value)
            return a.value < b.value;
        return a.song->lastPlayMs < b.song->lastPlayMs;
    });
    qint64 freed = 0;
    for (const Ranked &entry : ranked) {
        if (freed >= bytesToFree)
            break;
        chosen.append(entry.song->key);
        freed += entry.song->bytes;
    }
    return chosen;
}
