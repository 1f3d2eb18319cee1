/*
 * Searches many short keys held in one long string, with start offsets, masks and row ids in
 * parallel arrays indexed by entry number. search() rules entries out by mask, ranks the rest with
 * SearchQuery, and remembers all matches so that a query typed further checks only those. add()
 * and remove() forget that memory.
 */
#include "utils/library_search/library_search.h"

#include "utils/library_search/search_query.h"

LibrarySearch::LibrarySearch(const PinyinReadings &readings)
    : m_readings(readings)
{
}

void LibrarySearch::add(qint64 rowId, const QString &key)
{
    // The start is the length before appending: "abc" and "de" give "abcde" with starts 0 and 3. A
    // row id should be in use once, as the map keeps only its newest entry.
    m_keyStarts.push_back(quint32(m_keys.size()));
    m_keys.append(key);
    m_masks.push_back(SearchQuery::maskOf(key, m_readings));
    m_rowIds.push_back(rowId);
    m_entryOfRow.insert(rowId, quint32(m_rowIds.size() - 1));
    // The new entry is not among the remembered matches, so narrowing from them would miss it.
    m_lastQuery.clear();
    m_lastMatches.clear();
}

void LibrarySearch::remove(qint64 rowId)
{
    const auto found = m_entryOfRow.constFind(rowId);
    if (found == m_entryOfRow.constEnd())
        return;
    // No query has an empty mask, so an entry without one never matches.
    m_masks[*found] = 0;
    m_entryOfRow.erase(found);
    m_lastQuery.clear();
    m_lastMatches.clear();
}

QStringView LibrarySearch::keyAt(qsizetype entry) const
{
    const qsizetype start = m_keyStarts[entry];
    const qsizetype end = entry + 1 < qsizetype(m_keyStarts.size()) ? qsizetype(m_keyStarts[entry + 1]) : m_keys.size();
    return QStringView(m_keys).mid(start, end - start);
}

QList<quint32> LibrarySearch::matchingEntries(const SearchQuery &query, std::vector<qint8> &ranks) const
{
    // Whatever matches a longer text is taken to match its beginning as well: if "ab" left 2 of
    // 1000 entries, "abc" looks at those 2.
    const bool narrowing = !m_lastQuery.isEmpty() && query.text().startsWith(m_lastQuery);
    const qsizetype count = narrowing ? m_lastMatches.size() : size();
    const quint64 mask = query.mask();
    QList<quint32> matches;
    for (qsizetype i = 0; i < count; ++i) {
        const quint32 entry = narrowing ? m_lastMatches.at(i) : quint32(i);
        // The entry needs every bit of the query: 0110 rules out 0100 but lets 0111 through to
        // rankOf(), which decides.
        if ((m_masks[entry] & mask) != mask)
            continue;
        const int rank = query.rankOf(keyAt(entry));
        if (rank < 0)
            continue;
        matches.append(entry);
        ranks.push_back(qint8(rank));
    }
    return matches;
}

LibrarySearch::Result LibrarySearch::search(const QString &text, int limit)
{
    const SearchQuery query(text, m_readings);
    Result result;
    if (query.isEmpty()) {
        m_lastQuery.clear();
        m_lastMatches.clear();
        return result;
    }
    std::vector<qint8> ranks;
    QList<quint32> matches = matchingEntries(query, ranks);
    result.total = matches.size();
    // Entries are in insertion order already: one pass per rank keeps that order within a rank.
    for (int rank = 0; rank <= 2 && result.hits.size() < limit; ++rank) {
        for (qsizetype i = 0; i < matches.size() && result.hits.size() < limit; ++i) {
            if (ranks[std::size_t(i)] == rank)
                result.hits.append({m_rowIds[matches.at(i)], rank});
        }
    }
    m_lastQuery = query.text();
    // All matches are kept, not just the hits within the limit, or narrowing would lose some.
    m_lastMatches = std::move(matches);
    return result;
}

qsizetype LibrarySearch::bytes() const
{
    // An estimate from reserved capacity, at two bytes a character and one pointer per hash slot;
    // the remembered matches are not counted.
    return m_keys.capacity() * 2 + qsizetype(m_keyStarts.capacity() * sizeof(quint32))
           + qsizetype(m_masks.capacity() * sizeof(quint64)) + qsizetype(m_rowIds.capacity() * sizeof(qint64))
           + m_entryOfRow.capacity() * qsizetype(sizeof(qint64) + sizeof(quint32) + sizeof(void *));
}
