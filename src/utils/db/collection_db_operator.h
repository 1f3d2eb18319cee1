#pragma once

#include "models/collection.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QVariantMap>

#include <optional>

// Playlists in the library database. Every operation throws DbError on failure unless noted.
class CollectionDbOperator
{
public:
    // Every playlist with its song count (0 when empty), in row order.
    static QList<Collection> getCollectionListFromDb();
    static QList<Collection> getCollectionListFromDb(QSqlDatabase &db);
    // The songId of the playlist's most recently added membership; none when it is empty.
    static std::optional<QString> getFirstSongIdOfCollection(qint64 collectionId);
    // The same for every non-empty playlist at once, by playlist id.
    static QHash<qint64, QString> getFirstSongIdOfEveryCollection();
    static QHash<qint64, QString> getFirstSongIdOfEveryCollection(QSqlDatabase &db);
    // {"collectionName", "createTime"} of the playlist; DbError when there is no such playlist.
    static QVariantMap getCollectionByIdFromDb(qint64 id);
    static std::optional<Collection> getFavoriteCollectionFromDb();
    // Adds a playlist row.
    static void insert(const QVariantMap &values);
    static void renameById(qint64 id, const QString &name);
    // Makes `id` the one favourites playlist.
    static void setFavoriteCollection(qint64 id);
    // Removes the playlist, its memberships and the songs no other playlist holds, all or nothing.
    static void deleteById(qint64 collectionId);
};
