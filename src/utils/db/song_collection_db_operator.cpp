/*
 * Reads and changes which songs belong to which playlists, kept as rows of songCollection, and
 * adds or drops song rows as the memberships require. Functions without a connection argument work
 * on the process's shared connection, which getCurrentDataBase() opens when needed; the overloads
 * taking `db` do the same work on a connection the caller supplies. addSongsToCollections works
 * out what is missing and hands it to batchInsertSongAndSongCollection, while changeSongRelation
 * runs a transaction of its own.
 */
#include "utils/db/song_collection_db_operator.h"

#include "utils/db/db_statement.h"
#include "utils/db/song_db_operator.h"
#include "utils/db_util.h"

#include <QSet>

#include <ranges>

namespace {
const QString s_table = QStringLiteral("songCollection");
// Neither column list names id: SQLite assigns it on insert, and playlist listings sort by the
// songCollection id.
const QStringList s_songColumns{QStringLiteral("songId"), QStringLiteral("songName"), QStringLiteral("fileSize"),
                                QStringLiteral("fileExtension"), QStringLiteral("createTime")};
const QStringList s_membershipColumns{QStringLiteral("songId"), QStringLiteral("collectionId")};
} // namespace

bool SongCollectionDbOperator::judgeSongIsFavorite(const QString &songId, qint64 collectionId)
{
    QSqlDatabase db = DbUtil::getCurrentDataBase();
    return !DbStatement::tableQuery(db, s_table, QStringLiteral("collectionId=? and songId=?"), {collectionId, songId})
                .isEmpty();
}

// The table has no unique constraint, so a second call for the same pair stores a second row;
// check judgeSongIsFavorite first where that matters.
void SongCollectionDbOperator::insertSongRelationCollectionFromDb(const QString &songId, qint64 collectionId)
{
    QSqlDatabase db = DbUtil::getCurrentDataBase();
    DbStatement::tableInsert(db, s_table, SongCollection{songId, collectionId}.toMap());
}

// The song row stays even when its last membership goes; changeSongRelation is the function that
// drops it.
void SongCollectionDbOperator::deleteSongRelationCollectionFromDb(const QString &songId, qint64 collectionId)
{
    QSqlDatabase db = DbUtil::getCurrentDataBase();
    DbStatement::tableDelete(db, s_table, QStringLiteral("songId = ? and collectionId=?"), {songId, collectionId});
}

QStringList SongCollectionDbOperator::getSongIdListOfCollection(qint64 collectionId)
{
    QSqlDatabase db = DbUtil::getCurrentDataBase();
    return getSongIdListOfCollection(db, collectionId);
}

QStringList SongCollectionDbOperator::getSongIdListOfCollection(QSqlDatabase &db, qint64 collectionId)
{
    const QList<DbRow> rows = DbStatement::tableQuery(db, s_table, QStringLiteral("collectionId=?"), {collectionId});
    return DbStatement::textColumn(rows, "songId");
}

void SongCollectionDbOperator::batchInsertSongAndSongCollection(const QList<Song> &songs,
                                                                const QList<SongCollection> &songCollections)
{
    QSqlDatabase db = DbUtil::getCurrentDataBase();
    batchInsertSongAndSongCollection(db, songs, songCollections);
}

void SongCollectionDbOperator::batchInsertSongAndSongCollection(QSqlDatabase &db, const QList<Song> &songs,
                                                                const QList<SongCollection> &songCollections)
{
    // SQLite does not nest transactions, so the caller must not have one open on `db` already.
    DbTransaction transaction(db);
    TableInsert songInsert(db, QStringLiteral("song"), s_songColumns);
    for (const Song &song : songs)
        songInsert.exec(song.toRowValues());
    TableInsert membershipInsert(db, s_table, s_membershipColumns);
    // Later inserts get larger ids. Memberships A, B, C are stored as C=1, B=2, A=3, so "id desc"
    // lists A, B, C again.
    for (const SongCollection &membership : std::views::reverse(songCollections))
        membershipInsert.exec(membership.toMap());
    transaction.commit();
}

bool SongCollectionDbOperator::addSongsToCollections(QSqlDatabase &db, const QList<Song> &selected,
                                                     const QList<qint64> &collectionIds)
{
    const QStringList known = SongDbOperator::getAllSongId(db);
    QSet<QString> inDatabase(known.begin(), known.end());
    // members[i] holds the songIds of collectionIds[i], so both lists must keep the same order.
    // Every position has its own set, so collectionIds must name each playlist once.
    QList<QSet<QString>> members;
    for (const qint64 id : collectionIds) {
        const QStringList songIds = getSongIdListOfCollection(db, id);
        members.append(QSet<QString>(songIds.begin(), songIds.end()));
    }
    QList<Song> newSongs;
    QList<SongCollection> memberships;
    for (const Song &song : selected) {
        if (!inDatabase.contains(song.songId)) {
            // Noting the id at once keeps a song that appears twice in `selected` from being added
            // twice.
            inDatabase.insert(song.songId);
            newSongs.append(song);
        }
        // Runs for songs already stored too, since they may still lack a membership. With A and B
        // selected for playlists 1 and 2, and A already in 1, this gives (A,2), (B,1), (B,2).
        for (qsizetype i = 0; i < collectionIds.size(); ++i) {
            if (!members[i].contains(song.songId)) {
                members[i].insert(song.songId);
                memberships.append({song.songId, collectionIds.at(i)});
            }
        }
    }
    batchInsertSongAndSongCollection(db, newSongs, memberships);
    // False also when only memberships were added, because no new song row came in.
    return !newSongs.isEmpty();
}

bool SongCollectionDbOperator::changeSongRelation(const Song &song, const QList<qint64> &added,
                                                  const QList<qint64> &removed)
{
    QSqlDatabase db = DbUtil::getCurrentDataBase();
    DbTransaction transaction(db);
    const QVariantList bySong{song.songId};
    if (DbStatement::tableQuery(db, QStringLiteral("song"), QStringLiteral("songId = ?"), bySong).isEmpty())
        DbStatement::tableInsert(db, QStringLiteral("song"), song.toRowValues());
    // These inserts do not look for existing rows, so `added` must hold only playlists the song is
    // not in yet.
    for (const qint64 id : added)
        DbStatement::tableInsert(db, s_table, SongCollection{song.songId, id}.toMap());
    for (const qint64 id : removed)
        DbStatement::tableDelete(db, s_table, QStringLiteral("songId = ? and collectionId=?"), {song.songId, id});
    // Asked after the inserts and deletes, so it sees the final memberships. Moving a song from
    // playlist 1 to 2 leaves one row and keeps the song; removing it from 1 alone leaves none and
    // makes it an orphan.
    const bool orphan = DbStatement::tableQuery(db, s_table, QStringLiteral("songId = ?"), bySong).isEmpty();
    if (orphan)
        DbStatement::tableDelete(db, QStringLiteral("song"), QStringLiteral("songId = ?"), bySong);
    transaction.commit();
    return orphan;
}
