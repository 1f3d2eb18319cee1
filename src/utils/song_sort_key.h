#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

class DbRow;
struct Song;

// The name order of playlist pages. A song's key is CommonUtil::toPinYin of its name (the title of
// its tags once they were read, else its file name), kept in the
// table "songSortKey" (song row id → key) so the pinyin of a name is computed once per song, not
// per listing. The table is not part of the schema: older programs read and write the file
// unchanged; their songs have no key until the next fill, and keys of songs they delete are
// dropped then. Safe to call from worker threads.
namespace SongSortKey {
// The table's statement, run with the file's other speed-only additions.
extern const char *const createStatement;
// Whether the file holds the table (a read-only file may not: its keys are computed per listing).
bool hasTable(QSqlDatabase &db);
// The join and the stored key column ("sortKey", NULL when none) a listing adds to a query of song rows.
QString joinClause();
QString keyColumn();
// Computes and stores the keys of the songs that have none and drops those of deleted songs.
// One fill runs at a time; a second caller waits for it and then finds the keys stored.
// Throws DbError.
void fillMissing(QSqlDatabase &db);
// fillMissing() on a worker thread and its own connection to the file at `path`.
void fillMissingInBackground(const QString &path);
// Drops the stored key of the song `songId` (its tags were just read), on a worker thread.
void forgetInBackground(const QString &path, const QString &songId);
// Whether every row holds its stored key.
bool allStored(const QList<DbRow> &rows);
// The songs made from `rows` in key order, ascending or descending; equal keys keep the rows'
// order: the order of a listing whose keys are not all stored (a file that cannot take them). A row
// without a stored key has its key computed. Keys compare by code point, as stored keys do.
QList<Song> sortedByName(const QList<DbRow> &rows, bool descending);
} // namespace SongSortKey
