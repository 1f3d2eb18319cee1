#pragma once

#include "platform/pinyin_readings.h"

#include <QString>
#include <QStringView>

// One typed query, matched against the search keys of songs (their normalized fields, one per
// line). A query matches a run of a field's characters when it can be cut into pieces, one per
// character, each piece either the character itself or the start of one of its readings: so
// "周杰伦", "zhoujielun", "zjl", "zhoujl" and "周jl" all find 周杰伦, and 乐 is found as "le" and as
// "yue". The run may end inside the last reading, so a result stays while the user types on.
class SearchQuery
{
public:
    // The longest query matched; the search box takes fewer characters.
    static constexpr int maxLength = 31;

    // `normalized`: the query in the form of SearchText::normalized.
    SearchQuery(const QString &normalized, const PinyinReadings &readings);

    const QString &text() const { return m_text; }
    bool isEmpty() const { return m_text.isEmpty(); }
    // The characters a key must be able to stand for (see maskOf) to match at all.
    quint64 mask() const { return m_mask; }

    // How well `key` matches: -1 not at all, 0 a whole field, 1 the start of a field, 2 inside one.
    int rankOf(QStringView key) const;

    // Which characters a key (or query) can stand for: a bit per letter and digit (a Chinese
    // character sets the letters of its readings) and a hashed bit for every other character.
    static quint64 maskOf(QStringView text, const PinyinReadings &readings);

private:
    // The query positions reachable after `c`, from the positions in `state` before it.
    quint32 step(quint32 state, char16_t c) const;

    QString m_text;
    quint64 m_mask = 0;
    const PinyinReadings &m_readings;
};
