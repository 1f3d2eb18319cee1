/*
 * Matches a typed query against a song key by simulating a small state machine whose states are
 * bits of one integer: bit n set means the first n query characters are used up. The constructor
 * trims the query and computes its mask with the same function used for keys. Ranking then feeds
 * the key through the step function one character at a time and starts afresh at each line.
 */
#include "utils/library_search/search_query.h"

namespace {

quint64 bitOf(char16_t c)
{
    if (c >= u'a' && c <= u'z')
        return quint64(1) << (c - u'a');
    if (c >= u'0' && c <= u'9')
        return quint64(1) << (26 + c - u'0');
    // Other characters share bits 36 to 63, so a mask can only rule a key out; a match still needs
    // rankOf.
    return quint64(1) << (36 + c % 28);
}

} // namespace

// A line break separates fields in a key, so none may stay in the query. The length limit keeps
// the highest state, bit 31, within 32 bits. m_mask is computed from m_text, which must therefore
// stay declared before it.
SearchQuery::SearchQuery(const QString &normalized, const PinyinReadings &readings)
    : m_text(QString(normalized).remove(u'\n').left(maxLength))
    , m_mask(maskOf(m_text, readings))
    , m_readings(readings)
{
}

quint64 SearchQuery::maskOf(QStringView text, const PinyinReadings &readings)
{
    quint64 mask = 0;
    for (const QChar c : text) {
        mask |= bitOf(c.unicode());
        for (const QByteArray &reading : readings.readingsOf(c.unicode())) {
            for (const char letter : reading)
                mask |= bitOf(char16_t(letter));
        }
    }
    return mask;
}

quint32 SearchQuery::step(quint32 state, char16_t c) const
{
    const int length = int(m_text.size());
    const char16_t *query = reinterpret_cast<const char16_t *>(m_text.constData());
    const PinyinReadings::Span readings = m_readings.readingsOf(c);
    quint32 next = 0;
    // Takes the lowest set bit each round and clears it, so only live positions cost time.
    for (quint32 left = state; left; left &= left - 1) {
        const int at = __builtin_ctz(left);
        // A finished run has no query character left to compare, so it is dropped here.
        if (at >= length)
            continue;
        if (query[at] == c)
            next |= 1u << (at + 1);
        for (const QByteArray &reading : readings) {
            // Every non-empty start of the reading that the query holds at `at`.
            for (int k = 0; k < reading.size() && at + k < length && query[at + k] == char16_t(reading.at(k)); ++k)
                next |= 1u << (at + k + 1);
        }
    }
    return next;
}

// For "jl" against 周杰伦, 杰 sets bit 1 and 伦 then sets bit 2, the done bit, in a run that began
// after the first character: rank 2.
int SearchQuery::rankOf(QStringView key) const
{
    if (m_text.isEmpty())
        return -1;
    const quint32 done = 1u << m_text.size();
    int best = -1;
    quint32 anywhere = 1;   // positions reached by runs that started anywhere in the field
    quint32 anchored = 1;   // by runs that started at the field's first character
    for (qsizetype i = 0; i <= key.size(); ++i) {
        const bool fieldEnd = i == key.size() || key.at(i) == u'\n';
        if (fieldEnd) {
            anywhere = anchored = 1;
            continue;
        }
        const char16_t c = key.at(i).unicode();
        const quint32 next = step(anywhere, c);
        // Never seeded again within a field, so once it falls to 0 it stays 0 until the next line.
        anchored = anchored ? step(anchored, c) : 0;
        if (anchored & done && (i + 1 == key.size() || key.at(i + 1) == u'\n'))
            return 0;
        if (anchored & done)
            best = 1;
        else if (next & done && best < 0)
            best = 2;
        // Bit 0 is put back so that a run can also start at the next character.
        anywhere = next | 1;
    }
    return best;
}
