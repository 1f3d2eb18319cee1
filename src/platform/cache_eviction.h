#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <chrono>

// What a cached song is worth keeping. Each play adds one to the song's weight, and the weight
// halves for every half-life without a play: a song played often lately is worth most, a song
// played once long ago least, and a song stored ahead but never played (weight 0) least of all.
// With one play each this ranks as least recently played; a favourite of the last weeks outlasts
// a long run of songs heard once.
namespace CacheValue {
inline constexpr std::chrono::milliseconds HalfLife = std::chrono::hours(24 * 14);

// The weight after a play at `nowMs`, given the weight at the last play.
double afterPlay(double weight, qint64 lastPlayMs, qint64 nowMs);
// The weight at `nowMs` in log2 (so that long-unplayed songs still compare), -inf for weight 0.
double log2At(double weight, qint64 lastPlayMs, qint64 nowMs);
} // namespace CacheValue

// One cached song as the eviction sees it.
struct CachedSong
{
    QString key;
    qint64 bytes = 0;
    qint64 lastPlayMs = 0; // the last play, or when it was stored if never played
    double weight = 0;     // the weight at the last play
};

// The songs to remove, least valuable first (ties: the older last play first), until at least
// `bytesToFree` bytes are free; songs in `keep` are never chosen. Fewer bytes are freed when the
// songs not kept do not hold enough.
QStringList chooseEvictions(QList<CachedSong> songs, qint64 bytesToFree, const QSet<QString> &keep, qint64 nowMs);
