/*
 * Reads and changes playlists through static methods that keep no state of their own. A method
 * takes the current connection, or one handed in by the caller, and passes SQL to DbStatement,
 * whose DbError goes through to the caller. Rows come back as records, maps or plain ids. Changes
 * that need several statements run inside a DbTransaction.
 */
#include "utils/db/collection_db_operator.h"

#include "utils/db/db_statement.h"
#include "utils/db_util.h"

namespace {
const QString s_table = QStringLiteral("collection");
} // namespace

QList<Collection> CollectionDbOperator::getCollectionListFromDb()
{
    QSqlDatabase db = DbUtil::getCurrentDataBase();
    return getCollectionListFromDb(db);
}

QList<Collection> CollectionDbOperator::getCollectionListFromDb(QSqlDatabase &db)
{
    // The left join keeps playlists without songs. Such a playlist still yields one joined row,
    // with a null songId, which count(songId) skips; count(*) would report 1 instead of 0.
    const QList<DbRow> rows = DbStatement::rows(
        db, QStringLiteral("SELECT collection.*,count(songId) as num FROM collection  left JOIN songCollection ON "
                           "collection.id = songCollection.collectionId   group by collection.id"));
    return DbStatement::records(rows, &Collection::fromRow);
}

std::optional<QString> CollectionDbOperator::getFirstSongIdOfCollection(qint64 collectionId)
{
    QSqlDatabase db = DbUtil::getCurrentDataBase();
    // The highest membership id counts as the newest: with rows 4 and 9 the song of row 9 is
    // returned.
    const QList<DbRow> rows = DbStatement::rows(
        db, QStringLiteral("select songId from songCollection where collectionId=? order by id desc limit 1"),
        {collectionId});
    const QStringList songIds = DbStatement::textColumn(rows, "songId");
    if (songIds.isEmpty())
        return std::nullopt;
    return songIds.first();
}

QHash<qint64, QString> CollectionDbOperator::getFirstSongIdOfEveryCollection()
{
    QSqlDatabase db = DbUtil::getCurrentDataBase();
    return getFirstSongIdOfEveryCollection(db);
}

QHash<qint64, QString> CollectionDbOperator::getFirstSongIdOfEveryCollection(QSqlDatabase &db)
{
    // Picks the same row per playlist as getFirstSongIdOfCollection(), so change the two together.
    // One query serves the whole list, and a playlist without memberships has no key in the
    // result.
    const QList<DbRow> rows = DbStatement::rows(
        db, QStringLiteral("select collectionId,songId from songCollection where id in "
                           "(select max(id) from songCollection group by collectionId)"));
    QHash<qint64, QString> songIds;
    songIds.reserve(rows.size());
    for (const DbRow &row : rows)
        songIds.insert(row.value(QLatin1String("collectionId")).toLongLong(), row.value(QLatin1String("songId")).toString());
    return songIds;
}

QVariantMap CollectionDbOperator::getCollectionByIdFromDb(qint64 id)
{
    QSqlDatabase db = DbUtil::getCurrentDataBase();
    const QList<DbRow> rows =
        DbStatement::rows(db, QStringLiteral("select collectionName,createTime from collection where id=?"), {id});
    if (rows.isEmpty())
        throw DbError(QStringLiteral("没有编号为 %1 的歌单").arg(id));
    return QVariantMap{{QStringLiteral("collectionName"), rows.first().value(QLatin1String("collectionName"))},
                       {QStringLiteral("createTime"), rows.first().value(QLatin1String("createTime"))}};
}

std::optional<Collection> CollectionDbOperator::getFavoriteCollectionFromDb()
{
    QSqlDatabase db = DbUtil::getCurrentDataBase();
    const QList<DbRow> rows = DbStatement::rows(db, QStringLiteral("select * from collection where isFavorite=1"));
    if (rows.isEmpty())
        return std::nullopt;
    // Should several rows be flagged, the first one returned wins and the others are not
    // converted.
    return DbStatement::records(rows.mid(0, 1), &Collection::fromRow).first();
}

void CollectionDbOperator::insert(const QVariantMap &values)
{
    QSqlDatabase db = DbUtil::getCurrentDataBase();
    DbStatement::tableInsert(db, s_table, values);
}

// An id that matches no row changes nothing and raises no error.
void CollectionDbOperator::renameById(qint64 id, const QString &name)
{
    QSqlDatabase db = DbUtil::getCurrentDataBase();
    DbStatement::tableUpdate(db, s_table, {{QStringLiteral("collectionName"), name}}, QStringLiteral("id = ?"), {id});
}

void CollectionDbOperator::setFavoriteCollection(qint64 id)
{
    QSqlDatabase db = DbUtil::getCurrentDataBase();
    DbTransaction transaction(db);
    // Clears the flag on every row, so it has to run before the one that sets it. The transaction
    // keeps a failure in between from leaving no favourite.
    DbStatement::tableUpdate(db, s_table, {{QStringLiteral("isFavorite"), 0}});
    DbStatement::tableUpdate(db, s_table, {{QStringLiteral("isFavorite"), 1}}, QStringLiteral("id = ?"), {id});
    transaction.commit();
}

void CollectionDbOperator::deleteById(qint64 collectionId)
{
    QSqlDatabase db = DbUtil::getCurrentDataBase();
    DbTransaction transaction(db);
    // Runs while the memberships still exist, since it counts them. Deleting playlist 1 removes a
    // song held only there, but keeps one that playlist 2 holds as well, because its count is 2.
    DbStatement::run(db,
                     QStringLiteral("delete FROM song WHERE songId IN (SELECT songId FROM songCollection GROUP BY "
                                    "songId HAVING COUNT(*) = 1 and collectionId=?)"),
                     {collectionId});
    DbStatement::tableDelete(db, QStringLiteral("songCollection"), QStringLiteral("collectionId = ?"), {collectionId});
    DbStatement::tableDelete(db, s_table, QStringLiteral("id = ?"), {collectionId});
    transaction.commit();
}
