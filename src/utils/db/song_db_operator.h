#pragma once

#include "models/song.h"

#include <QList>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// Songs in the library database. Every operation throws DbError on failure.
class SongDbOperator
{
public:
    static QStringList getAllSongId();
    static QStringList getAllSongId(QSqlDatabase &db);
    // The songs of a playlist whose names contain `searchText` (ASCII case ignored; empty means
    // all). sortType 1 shuffles, 2 lists the newest addition first, 3 the oldest first, 4 and 5
    // by name key ascending and descending (SongSortKey: keys missing from the file are stored
    // first, which can take a while, so list on a worker); any other value keeps the engine's order.
    static QList<Song> getSongsOfCollectionFromDb(qint64 collectionId, const QString &searchText, int sortType);
    static QList<Song> getSongsOfCollectionFromDb(QSqlDatabase &db, qint64 collectionId, const QString &searchText,
                                                  int sortType);
    // The ids of the playlists holding the song, in row order.
    static QList<qint64> getSongRelationCollectionFromDb(const QString &songId);
    static QList<qint64> getSongRelationCollectionFromDb(QSqlDatabase &db, const QString &songId);
    static std::optional<Song> getSongBySongIdFromDb(const QString &songId);
    // Adds a song row of {"songId", "songName", "fileSize", "fileExtension", "createTime"}.
    static void insert(const QVariantMap &values);
    static void deleteSongById(const QString &songId);
    // Removes the song row and then its memberships (two statements, no transaction).
    static void deleteById(const QString &songId);
};
