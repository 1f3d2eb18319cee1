#pragma once

#include <QList>
#include <QString>

struct Song;

// The name sort of playlist pages: each name's pinyin key (CommonUtil::toPinYin) is computed
// once and kept for the run, so sorting the same playlist again costs a lookup per song.
// Safe to call from worker threads.
class SongSortKey
{
public:
    static QString of(const QString &songName);
    // Stable sort by key, ascending or descending (plain character code order).
    static void sortByName(QList<Song> &songs, bool descending);
};
