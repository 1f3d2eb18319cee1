#include "common/lyric_model.h"

#include <QStringView>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

struct TimedLine
{
    qint64 timeMs;
    QString text;
    QList<LyricWord> words;
    qint64 endMs = -1;
};

struct ParsedText
{
    QList<TimedLine> timed;
    QStringList untimed;
};

std::optional<qint64> digitsOf(QStringView text, int maxDigits)
{
    if (text.isEmpty() || text.size() > maxDigits)
        return std::nullopt;
    qint64 value = 0;
    for (const QChar c : text) {
        if (!c.isDigit() || c.unicode() > 0x7f)
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// "mm:ss", "mm:ss.xx" or "mm:ss:xx" → milliseconds; the fraction reads as a decimal fraction of
// a second (".5" 500 ms, ".05" 50 ms, ".123" 123 ms, further digits ignored).
std::optional<qint64> timeOf(QStringView tag)
{
    const qsizetype colon = tag.indexOf(u':');
    if (colon <= 0)
        return std::nullopt;
    const QStringView rest = tag.mid(colon + 1);
    qsizetype split = rest.indexOf(u'.');
    if (split < 0)
        split = rest.indexOf(u':');
    const auto minutes = digitsOf(tag.left(colon), 6);
    const auto seconds = digitsOf(split < 0 ? rest : rest.left(split), 2);
    if (!minutes || !seconds || *seconds > 59)
        return std::nullopt;
    qint64 fraction = 0;
    if (split >= 0) {
        const QStringView digits = rest.mid(split + 1);
        if (!digitsOf(digits, 9))
            return std::nullopt;
        const QStringView kept = digits.left(3);
        fraction = *digitsOf(kept, 3) * (kept.size() == 1 ? 100 : kept.size() == 2 ? 10 : 1);
    }
    return (*minutes * 60 + *seconds) * 1000 + fraction;
}

std::optional<qint64> offsetOf(QStringView tag)
{
    if (!tag.startsWith(u"offset:", Qt::CaseInsensitive))
        return std::nullopt;
    QStringView value = tag.mid(7).trimmed();
    const bool negative = value.startsWith(u'-');
    if (negative || value.startsWith(u'+'))
        value = value.mid(1);
    const auto ms = digitsOf(value, 9);
    if (!ms)
        return std::nullopt;
    return negative ? -*ms : *ms;
}

// Takes the word time tags <mm:ss.xx> out of a line's text. A tag with no text after it ends the
// last word; anything in angle brackets that is no time stays text.
TimedLine wordsOf(qint64 timeMs, QStringView line)
{
    QString text;
    QList<LyricWord> marks;
    qsizetype at = 0;
    for (qsizetype open = line.indexOf(u'<'); open >= 0; open = line.indexOf(u'<', at)) {
        const qsizetype close = line.indexOf(u'>', open);
        if (close < 0)
            break;
        text += line.mid(at, open - at);
        if (const auto time = timeOf(line.mid(open + 1, close - open - 1).trimmed())) {
            if (!marks.isEmpty() && marks.last().start == text.size())
                marks.removeLast(); // two tags in a row: the later one starts the word
            marks.append({*time, text.size()});
        } else {
            text += line.mid(open, close - open + 1);
        }
        at = close + 1;
    }
    text += line.mid(at);
    TimedLine timed{timeMs, text.trimmed(), {}, -1};
    const qsizetype lead = std::find_if(text.cbegin(), text.cend(), [](QChar c) { return !c.isSpace(); }) - text.cbegin();
    for (LyricWord mark : std::as_const(marks)) {
        mark.start = std::max<qsizetype>(0, mark.start - lead);
        if (mark.start >= timed.text.size())
            timed.endMs = mark.timeMs;
        else
            timed.words.append(mark);
    }
    return timed;
}

ParsedText parse(const QString &text)
{
    ParsedText parsed;
    qint64 offset = 0;
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        QList<qint64> times;
        bool metadata = false;
        while (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            if (close < 0)
                break;
            const QStringView tag = line.mid(1, close - 1).trimmed();
            if (const auto time = timeOf(tag)) {
                times.append(*time);
            } else if (const auto ms = offsetOf(tag)) {
                offset = *ms;
                metadata = true;
            } else if (tag.contains(u':') && times.isEmpty()) {
                metadata = true; // [ti:…], [ar:…], [al:…], [by:…] and their kind
            } else {
                break;
            }
            line = line.mid(close + 1);
        }
        if (!times.isEmpty()) {
            for (const qint64 time : std::as_const(times))
                parsed.timed.append(wordsOf(time, line));
        } else if (!metadata && !line.isEmpty()) {
            parsed.untimed.append(line.toString());
        }
    }
    // The offset tag may stand anywhere; it applies to the whole text.
    const auto shifted = [offset](qint64 ms) { return std::max<qint64>(0, ms - offset); };
    for (TimedLine &line : parsed.timed) {
        line.timeMs = shifted(line.timeMs);
        for (LyricWord &word : line.words)
            word.timeMs = shifted(word.timeMs);
        if (line.endMs >= 0)
            line.endMs = shifted(line.endMs);
    }
    std::stable_sort(parsed.timed.begin(), parsed.timed.end(),
                     [](const TimedLine &a, const TimedLine &b) { return a.timeMs < b.timeMs; });
    return parsed;
}

} // namespace

std::shared_ptr<const LyricModel> LyricModel::build(const QString &main, const QString &translation)
{
    if (main.contains(QChar(0)) || translation.contains(QChar(0)))
        return nullptr;
    auto model = std::make_shared<LyricModel>();
    const ParsedText mainText = parse(main);
    if (mainText.timed.isEmpty()) {
        for (const QString &line : mainText.untimed)
            model->m_lines.append({0, line, QString(), {}, -1});
        return model;
    }
    model->m_timed = true;
    for (const TimedLine &line : mainText.timed) {
        LyricLine *previous = model->m_lines.isEmpty() ? nullptr : &model->m_lines.last();
        if (previous && previous->timeMs == line.timeMs && previous->translation.isEmpty() && !line.text.isEmpty())
            previous->translation = line.text;
        else
            model->m_lines.append({line.timeMs, line.text, QString(), line.words, line.endMs});
    }
    auto &lines = model->m_lines;
    for (const TimedLine &line : parse(translation).timed) {
        const auto at = std::lower_bound(lines.begin(), lines.end(), line.timeMs,
                                         [](const LyricLine &l, qint64 time) { return l.timeMs < time; });
        if (at != lines.end() && at->timeMs == line.timeMs && at->translation.isEmpty())
            at->translation = line.text;
    }
    return model;
}

int LyricModel::lineAt(qint64 positionMs) const
{
    if (!m_timed)
        return -1;
    const auto after = std::upper_bound(m_lines.begin(), m_lines.end(), positionMs,
                                        [](qint64 time, const LyricLine &l) { return time < l.timeMs; });
    return int(after - m_lines.begin()) - 1;
}

LyricFill LyricModel::fillAt(int index, qint64 positionMs, qint64 endMs) const
{
    if (index < 0 || index >= m_lines.size())
        return {};
    const LyricLine &line = m_lines.at(index);
    const qsizetype size = line.main.size();
    qint64 end = line.endMs >= 0 ? line.endMs : index + 1 < m_lines.size() ? m_lines.at(index + 1).timeMs : endMs;
    // The last line of a song whose length is unknown is sung over a few seconds.
    if (end <= line.timeMs)
        end = line.timeMs + 5000;
    // Marks: where each sung stretch starts, in time and in the text; the line's own start leads
    // when the first word does not start the text.
    QList<LyricWord> marks;
    if (line.words.isEmpty() || line.words.first().start > 0)
        marks.append({line.timeMs, 0});
    marks.append(line.words);
    marks.append({std::max(end, marks.last().timeMs), size});
    if (positionMs < marks.first().timeMs)
        return {0, marks.at(1).start, 0, marks.at(0).timeMs, marks.at(1).timeMs};
    for (qsizetype i = marks.size() - 2; i >= 0; --i) {
        const LyricWord &from = marks.at(i);
        if (from.timeMs > positionMs)
            continue;
        const LyricWord &to = marks.at(i + 1);
        const qint64 span = to.timeMs - from.timeMs;
        const qreal fraction = span > 0 ? std::clamp(qreal(positionMs - from.timeMs) / span, 0.0, 1.0) : 1.0;
        return {from.start, to.start, fraction, from.timeMs, to.timeMs};
    }
    return {size, size, 0, end, end};
}
