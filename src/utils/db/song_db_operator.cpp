/*
 * Reads, adds and deletes song rows, and lists a playlist's songs in a chosen order. SQLite does
 * the ordering by membership id or stored name key; shuffling, and name order without a complete
 * set of keys, happen in memory once the rows are read. Functions without a connection argument
 * use the process's shared connection, and the overloads taking `db` serve callers that bring
 * their own, such as workers.
 */
#include "utils/db/song_db_operator.h"

#include "platform/logger.h"
#include "utils/db/db_statement.h"
#include "utils/db_util.h"
#include "utils/song_sort_key.h"

#include <QRandomGenerator>

#include <algorithm>

namespace {
const QString s_table = QStringLiteral("song");
const QString s_bySongId = QStringLiteral("songId = ?");
const Logger s_log("SongDbOperator");
} // namespace

QStringList SongDbOperator::getAllSongId()
{
    QSqlDatabase db = DbUtil::getCurrentDataBase();
    return getAllSongId(db);
}

QStringList SongDbOperator::getAllSongId(QSqlDatabase &db)
{
    return DbStatement::textColumn(DbStatement::rows(db, QStringLiteral("SELECT songId FROM song")), "songId");
}

QList<Song> SongDbOperator::getSongsOfCollectionFromDb(qint64 collectionId, const QString &searchText, int sortType)
{
    QSqlDatabase db = DbUtil::getCurrentDataBase();
    return getSongsOfCollectionFromDb(db, collectionId, searchText, sortType);
}

QList<Song> SongDbOperator::getSongsOfCollectionFromDb(QSqlDatabase &db, qint64 collectionId,
                                                      const QString &searchText, int sortType)
{
    // byName is what the caller asked for, keyed whether SQL can deliver it: the key table can be
    // absent, for example in a read-only file where addIndexes() could not create it.
    const bool byName = sortType == 4 || sortType == 5;
    const bool keyed = byName && SongSortKey::hasTable(db);
    // The key column and its join go in together, only when the table exists; naming a missing
    // table would fail the whole statement.
    QString sql = QStringLiteral("SELECT song.*") + (keyed ? QStringLiteral(", ") + SongSortKey::keyColumn() : QString())
                  + QStringLiteral(" FROM songCollection INNER JOIN song ON songCollection.songId = song.songId")
                  + (keyed ? SongSortKey::joinClause() : QStringLiteral(" "))
                  + QStringLiteral("where songCollection.collectionId=? ");
    // Arguments bind by position, so they are appended in the order their placeholders enter the
    // SQL: collectionId first, then the name pattern. Searching "abc" binds "%abc%".
    QVariantList args{collectionId};
    if (!searchText.isEmpty()) {
        sql += QStringLiteral(" and song.songName like ? ");
        args.append(QStringLiteral("%") + searchText + QStringLiteral("%"));
    }
    // songCollection.id grows with each membership added, so it stands for the order of addition.
    // A shuffle, or a name order without the key table, gets no order clause here.
    if (sortType == 2)
        sql += QStringLiteral("order by songCollection.id desc");
    else if (sortType == 3)
        sql += QStringLiteral("order by songCollection.id asc");
    else if (keyed) // equal keys in the order the songs were added, as a stable sort keeps them
        sql += QStringLiteral("order by %1 %2, songCollection.id asc")
                   .arg(SongSortKey::keyColumn(), sortType == 4 ? QStringLiteral("asc") : QStringLiteral("desc"));

    QList<DbRow> rows = DbStatement::rows(db, sql, args);
    if (keyed && !SongSortKey::allStored(rows)) {
        // Songs stored without a key (a file from an older program, a fill still running): the
        // keys are stored now, or, in a file that cannot be written, computed for this listing.
        try {
            SongSortKey::fillMissing(db);
            // The same query runs again because the first rows were read before the keys were
            // filled in. If either call throws, `rows` keeps the first result, which the in-memory
            // sort below can still use.
            rows = DbStatement::rows(db, sql, args);
        } catch (const DbError &error) {
            s_log.warning(QStringLiteral("歌曲排序键未存入：") + error.message());
        }
    }
    // The rows are checked afresh, since the fill may have failed. SQL order is kept only when
    // every row has its key; otherwise the whole list is sorted here, descending for sortType 5.
    if (byName && !(keyed && SongSortKey::allStored(rows)))
        return SongSortKey::sortedByName(rows, sortType == 5);
    QList<Song> songs = DbStatement::records(rows, &Song::fromRow);
    // Qt's global generator is thread-safe, so this also works when the listing runs on a worker.
    if (sortType == 1)
        std::shuffle(songs.begin(), songs.end(), *QRandomGenerator::global());
    return songs;
}

QList<qint64> SongDbOperator::getSongRelationCollectionFromDb(const QString &songId)
{
    QSqlDatabase db = DbUtil::getCurrentDataBase();
    return getSongRelationCollectionFromDb(db, songId);
}

// Gives one entry per membership row, and an empty list for a song that is in no playlist.
QList<qint64> SongDbOperator::getSongRelationCollectionFromDb(QSqlDatabase &db, const QString &songId)
{
    const QList<DbRow> rows =
        DbStatement::rows(db, QStringLiteral("SELECT collectionId FROM songCollection where songId=?"), {songId});
    return DbStatement::integerColumn(rows, "collectionId");
}

std::optional<Song> SongDbOperator::getSongBySongIdFromDb(const QString &songId)
{
    QSqlDatabase db = DbUtil::getCurrentDataBase();
    const QList<DbRow> rows = DbStatement::tableQuery(db, s_table, s_bySongId, {songId});
    if (rows.isEmpty())
        return std::nullopt;
    // Only the first row is converted, so further rows with the same songId are ignored; the check
    // above guarantees that first() has an element.
    return DbStatement::records(rows.mid(0, 1), &Song::fromRow).first();
}

void SongDbOperator::insert(const QVariantMap &values)
{
    QSqlDatabase db = DbUtil::getCurrentDataBase();
    DbStatement::tableInsert(db, s_table, values);
}

// Touches the song table alone; deleteById also clears the memberships.
void SongDbOperator::deleteSongById(const QString &songId)
{
    QSqlDatabase db = DbUtil::getCurrentDataBase();
    DbStatement::tableDelete(db, s_table, s_bySongId, {songId});
}

void SongDbOperator::deleteById(const QString &songId)
{
    QSqlDatabase db = DbUtil::getCurrentDataBase();
    // Together or not at all: a song row must not go without its memberships.
    DbTransaction transaction(db);
    DbStatement::tableDelete(db, s_table, s_bySongId, {songId});
    // The same condition fits both tables, because each has a songId column.
    DbStatement::tableDelete(db, QStringLiteral("songCollection"), s_bySongId, {songId});
    transaction.commit();
}
