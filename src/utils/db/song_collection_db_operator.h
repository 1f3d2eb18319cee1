#pragma once

#include "models/song.h"
#include "models/song_collection.h"

#include <QList>
#include <QSqlDatabase>
#include <QStringList>

// Membership of songs in playlists. Every operation throws DbError on failure unless noted.
class SongCollectionDbOperator
{
public:
    // True when the song is in the playlist.
    static bool judgeSongIsFavorite(const QString &songId, qint64 collectionId);
    static void insertSongRelationCollectionFromDb(const QString &songId, qint64 collectionId);
    static void deleteSongRelationCollectionFromDb(const QString &songId, qint64 collectionId);
    // The songIds of the playlist's memberships, in row order.
    static QStringList getSongIdListOfCollection(qint64 collectionId);
    static QStringList getSongIdListOfCollection(QSqlDatabase &db, qint64 collectionId);
    // Adds the song rows in list order and the memberships in reverse order (so the newest-first
    // listing shows them in the given order), all in one transaction: a failure writes nothing.
    static void batchInsertSongAndSongCollection(const QList<Song> &songs, const QList<SongCollection> &songCollections);
    static void batchInsertSongAndSongCollection(QSqlDatabase &db, const QList<Song> &songs,
                                                 const QList<SongCollection> &songCollections);
    // Adds the songs of `selected` not stored yet, then every membership of a selected song in a
    // playlist of `collectionIds` that does not hold it yet, in one transaction. True when songs
    // were added (their sort keys are still to be stored).
    static bool addSongsToCollections(QSqlDatabase &db, const QList<Song> &selected, const QList<qint64> &collectionIds);
    // One song's memberships changed at once, in one transaction: its row is added when missing,
    // the memberships of `added` are inserted and those of `removed` deleted, and a song left in
    // no playlist loses its row. True when the row was deleted.
    static bool changeSongRelation(const Song &song, const QList<qint64> &added, const QList<qint64> &removed);
};
