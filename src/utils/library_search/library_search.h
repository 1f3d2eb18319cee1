#pragma once

#include "platform/pinyin_readings.h"

#include <QHash>
#include <QList>
#include <QString>

#include <vector>

class SearchQuery;

// The search keys of a whole library, held compactly in memory so that each keystroke scans them
// all within a frame. Songs are kept in the order they were added (the index adds them by name),
// which orders results of equal rank. A query that extends the previous one only scans the
// previous results: typing on narrows. Not thread-safe: one owner thread at a time.
class LibrarySearch
{
public:
    explicit LibrarySearch(const PinyinReadings &readings);

    // `key`: the song's fields in the form of SearchText::normalized, one per line.
    void add(qint64 rowId, const QString &key);
    // The song of that row is found no more (its key stays in memory until the next load).
    void remove(qint64 rowId);
    qsizetype size() const { return qsizetype(m_rowIds.size()); }

    struct Hit
    {
        qint64 rowId = 0;
        int rank = 0;   // 0 a whole field, 1 a field's start, 2 inside a field
    };
    struct Result
    {
        QList<Hit> hits;   // the best `limit`, by rank, then in the order songs were added
        qsizetype total = 0;
    };
    // `query` in the form of SearchText::normalized; an empty query finds nothing.
    Result search(const QString &query, int limit);

    // Memory held by the keys, for the figures.
    qsizetype bytes() const;

private:
    QStringView keyAt(qsizetype entry) const;
    QList<quint32> matchingEntries(const SearchQuery &query, std::vector<qint8> &ranks) const;

    const PinyinReadings &m_readings;
    QString m_keys;                     // every key, back to back
    std::vector<quint32> m_keyStarts;   // where each entry's key starts in m_keys
    std::vector<quint64> m_masks;       // SearchQuery::maskOf of each key
    std::vector<qint64> m_rowIds;
    QHash<qint64, quint32> m_entryOfRow;
    // The previous query and the entries it matched, for narrowing.
    QString m_lastQuery;
    QList<quint32> m_lastMatches;
};
