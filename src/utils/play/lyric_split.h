#pragma once

#include <QString>

// A lyric text split into its main lines and its translated lines.
struct LyricSplit
{
    QString main;
    QString translation;

    bool operator==(const LyricSplit &) const = default;
};

// Splits a lyric text as songs' lyrics are stored. The first separator line (empty after
// trimming, or the second line starting with "[ti") divides main from translation. Without one,
// a tagged line repeating the tag of the tagged line before it is a translation line; fewer than
// 11 of those means there is no translation and the text stays whole. A line whose "]" comes
// before its "[" counts as untagged.
LyricSplit splitLyric(const QString &text);
