#include "utils/db/song_db_operator.h"

#include "utils/db/db_statement.h"
#include "utils/db_util.h"

#include <QRandomGenerator>

#include <algorithm>

namespace {
const QString s_table = QStringLiteral("song");
const QString s_bySongId = QStringLiteral("songId = ?");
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
    QString sql = QStringLiteral("SELECT song.* FROM songCollection INNER JOIN song ON songCollection.songId = "
                                 "song.songId where songCollection.collectionId=? ");
    QVariantList args{collectionId};
    if (!searchText.isEmpty()) {
        sql += QStringLiteral(" and song.songName like ? ");
        args.append(QStringLiteral("%") + searchText + QStringLiteral("%"));
    }
    if (sortType == 2)
        sql += QStringLiteral("order by songCollection.id desc");
    else if (sortType == 3)
        sql += QStringLiteral("order by songCollection.id asc");

    QList<Song> songs = DbStatement::records(DbStatement::rows(db, sql, args), &Song::fromRow);
    if (sortType == 1)
        std::shuffle(songs.begin(), songs.end(), *QRandomGenerator::global());
    return songs;
}

QList<qint64> SongDbOperator::getSongRelationCollectionFromDb(const QString &songId)
{
    QSqlDatabase db = DbUtil::getCurrentDataBase();
    return getSongRelationCollectionFromDb(db, songId);
}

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
    return DbStatement::records(rows.mid(0, 1), &Song::fromRow).first();
}

void SongDbOperator::insert(const QVariantMap &values)
{
    QSqlDatabase db = DbUtil::getCurrentDataBase();
    DbStatement::tableInsert(db, s_table, values);
}

void SongDbOperator::deleteSongById(const QString &songId)
{
    QSqlDatabase db = DbUtil::getCurrentDataBase();
    DbStatement::tableDelete(db, s_table, s_bySongId, {songId});
}

void SongDbOperator::deleteById(const QString &songId)
{
    QSqlDatabase db = DbUtil::getCurrentDataBase();
    DbStatement::tableDelete(db, s_table, s_bySongId, {songId});
    DbStatement::tableDelete(db, QStringLiteral("songCollection"), s_bySongId, {songId});
}
