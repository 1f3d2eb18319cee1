#include "utils/song_sort_key.h"

#include "models/song.h"
#include "utils/common_util.h"

#include <QHash>
#include <QReadWriteLock>

#include <algorithm>

namespace {
QReadWriteLock s_lock;
QHash<QString, QString> s_keys;
} // namespace

QString SongSortKey::of(const QString &songName)
{
    {
        QReadLocker reading(&s_lock);
        const auto found = s_keys.constFind(songName);
        if (found != s_keys.constEnd())
            return *found;
    }
    const QString key = CommonUtil::toPinYin(songName);
    QWriteLocker writing(&s_lock);
    s_keys.insert(songName, key);
    return key;
}

void SongSortKey::sortByName(QList<Song> &songs, bool descending)
{
    struct Keyed
    {
        QString key;
        qsizetype at;
    };
    QList<Keyed> keyed;
    keyed.reserve(songs.size());
    for (qsizetype i = 0; i < songs.size(); ++i)
        keyed.append({of(songs.at(i).songName), i});
    std::stable_sort(keyed.begin(), keyed.end(), [descending](const Keyed &a, const Keyed &b) {
        return descending ? b.key < a.key : a.key < b.key;
    });
    QList<Song> sorted;
    sorted.reserve(songs.size());
    for (const Keyed &k : std::as_const(keyed))
        sorted.append(std::move(songs[k.at]));
    songs = std::move(sorted);
}
