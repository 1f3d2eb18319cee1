#pragma once

#include <QString>

#include <optional>

class DbRow;

// One playlist ("歌单"). Whether it is the favourites list is not carried here.
struct Collection
{
    std::optional<qint64> id;
    QString collectionName;
    QString createTime;                     // local "yyyy-MM-dd hh:mm:ss"
    std::optional<QString> coverFilePath;   // set by the playlist list loader
    std::optional<qint64> num;              // song count; only from the playlist list query

    // From a collection row, with `num` when the row has that column. Throws RecordError when a
    // column holds the wrong kind of value (isFavorite must be an integer or NULL).
    static Collection fromRow(const DbRow &row);
    // Why `name` cannot name a playlist, or "" when it can. Creating and renaming share the rule:
    // a blank name is refused, a name another playlist has is allowed.
    static QString nameProblem(const QString &name);
};
