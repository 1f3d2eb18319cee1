#pragma once

#include <QList>
#include <QString>

#include <memory>

// Where a word of a word-timed line starts: its time and its first character in the line's text.
struct LyricWord
{
    qint64 timeMs = 0;
    qsizetype start = 0;

    bool operator==(const LyricWord &) const = default;
};

// One line the lyric view shows: its start time, its text and the translation paired with it.
// A word-timed line (<mm:ss.xx> before each word) also has its words, and the time its last word
// ends when a tag closes the line.
struct LyricLine
{
    qint64 timeMs = 0;
    QString main;
    QString translation;
    QList<LyricWord> words;
    qint64 endMs = -1;

    bool operator==(const LyricLine &) const = default;
};

// How far a line is sung: the characters [from, to) are sung from `fromMs` to `toMs` and are
// `fraction` of the way through; everything before `from` has been.
struct LyricFill
{
    qsizetype from = 0;
    qsizetype to = 0;
    qreal fraction = 0;
    qint64 fromMs = 0;
    qint64 toMs = 0;
};

// The lines of a lyric built from a main text and a translation text in LRC form. Time tags are
// [mm:ss.xx], [mm:ss:xx], [mm:ss] (several may lead one line); an [offset:±ms] tag moves every
// time of its text earlier by that many milliseconds; any other leading [key:value] tag (ti, ar,
// al, by, …) is metadata and stays out of the lines. Lines are sorted by time; a translation
// line joins the main line of the same time, and within one text a second line at the same
// time joins the first as its translation. Word time tags <mm:ss.xx> inside a line are taken out of
// its text and kept as its words. A line without a time tag is skipped, unless the main
// text has no timed line at all: then its lines are shown as they are, untimed.
class LyricModel
{
public:
    // nullptr only for a text that is no lyric text at all: one holding a NUL character.
    static std::shared_ptr<const LyricModel> build(const QString &main, const QString &translation);

    const QList<LyricLine> &lines() const { return m_lines; }
    bool isEmpty() const { return m_lines.isEmpty(); }
    bool isTimed() const { return m_timed; }
    // The index of the line playing at `positionMs`: the last line starting at or before it,
    // or -1 before the first line and for an untimed lyric.
    int lineAt(qint64 positionMs) const;
    // How far line `index` is sung at `positionMs`: word by word when it has word times, else the
    // whole line evenly until the next line starts (or `endMs` for the last line).
    LyricFill fillAt(int index, qint64 positionMs, qint64 endMs) const;

private:
    QList<LyricLine> m_lines;
    bool m_timed = false;
};

using LyricModelPtr = std::shared_ptr<const LyricModel>;
