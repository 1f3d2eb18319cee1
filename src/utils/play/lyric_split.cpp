/*
 * Divides a lyric text in one of two ways: at a separator line, or by sorting lines whose tags
 * repeat. The separator is looked for first and, when found, settles the result without any look
 * at the tags.
 */
#include "utils/play/lyric_split.h"

#include <QStringList>

namespace {
constexpr int MinimumTranslationLines = 11;

qsizetype separatorOf(const QStringList &lines)
{
    int titleLines = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines.at(i).trimmed().isEmpty())
            return i;
        // The second title line is itself the separator, so it ends up in neither part.
        if (lines.at(i).startsWith(QLatin1String("[ti")) && ++titleLines == 2)
            return i;
    }
    return -1;
}
} // namespace

LyricSplit splitLyric(const QString &text)
{
    const QStringList lines = text.split(u'\n');
    if (const qsizetype k = separatorOf(lines); k >= 0)
        return {lines.mid(0, k).join(u'\n'), lines.mid(k + 1).join(u'\n')};

    QStringList main;
    QStringList translation;
    QString lastTag;
    for (const QString &line : lines) {
        const qsizetype open = line.indexOf(u'[');
        const qsizetype close = line.indexOf(u']');
        if (open < 0 || close < 0 || close < open) {
            main << line;
            continue;
        }
        if (close == line.size() - 1)
            continue; // nothing after the tag
        // With "[00:01]a" followed by "[00:01]b", a goes to main and b to translation. Untagged
        // and empty tagged lines leave the remembered tag alone.
        const QString tag = line.mid(open + 1, close - open - 1);
        (tag == lastTag ? translation : main) << line;
        lastTag = tag;
    }
    if (translation.size() < MinimumTranslationLines)
        return {text, QString()};
    return {main.join(u'\n'), translation.join(u'\n')};
}
