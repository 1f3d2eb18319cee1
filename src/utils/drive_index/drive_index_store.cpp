#include "utils/drive_index/drive_index_store.h"

#include "models/record_fields.h"
#include "utils/db/db_statement.h"

namespace {

const char *const s_createStatements[] = {
    // listedAt: the folder's time when its listing was last stored whole; listing: the number of
    // the latest listing of its parent that met the entry.
    "CREATE TABLE IF NOT EXISTS entry (fileId TEXT PRIMARY KEY, parentId TEXT NOT NULL, name TEXT NOT NULL,"
    " isFolder INTEGER NOT NULL, size INTEGER, fileExtension TEXT, createdAt TEXT NOT NULL, updatedAt TEXT,"
    " contentHash TEXT, thumbnail TEXT, listedAt TEXT, listing INTEGER NOT NULL DEFAULT 0,"
    " title TEXT, artist TEXT, album TEXT, durationMs INTEGER)",
    "CREATE INDEX IF NOT EXISTS entry_parent ON entry (parentId)",
    "CREATE TABLE IF NOT EXISTS walkQueue (seq INTEGER PRIMARY KEY AUTOINCREMENT, folderId TEXT NOT NULL UNIQUE,"
    " marker TEXT NOT NULL, listing INTEGER NOT NULL, updatedAt TEXT)",
    "CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT)",
};

const QString s_rootId = QStringLiteral("rootId");
const QString s_walkedOnce = QStringLiteral("walkedOnce");
const QString s_changedSince = QStringLiteral("changedSince");
const QString s_walkStartedAt = QStringLiteral("walkStartedAt");
const QString s_nextListing = QStringLiteral("nextListing");

QString metaValue(QSqlDatabase &db, const QString &key)
{
    const QList<DbRow> rows = DbStatement::rows(db, QStringLiteral("SELECT value FROM meta WHERE key = ?"), {key});
    return rows.isEmpty() ? QString() : rows.first().value(QLatin1String("value")).toString();
}

void setMeta(QSqlDatabase &db, const QString &key, const QVariant &value)
{
    DbStatement::run(db, QStringLiteral("INSERT OR REPLACE INTO meta (key, value) VALUES (?, ?)"), {key, value});
}

qint64 count(QSqlDatabase &db, const QString &sql)
{
    return DbStatement::integerColumn(DbStatement::rows(db, sql), "n").value(0);
}

// Queues a listing of `folderId` unless one is queued already; the job, or none.
std::optional<WalkJob> queueFolder(QSqlDatabase &db, const QString &folderId, const QString &updatedAt)
{
    const qint64 listing = metaValue(db, s_nextListing).toLongLong() + 1;
    QSqlQuery insert = DbStatement::run(
        db, QStringLiteral("INSERT OR IGNORE INTO walkQueue (folderId, marker, listing, updatedAt) VALUES (?, '', ?, ?)"),
        {folderId, listing, updatedAt});
    if (insert.numRowsAffected() < 1)
        return std::nullopt;
    setMeta(db, s_nextListing, listing);
    return WalkJob{folderId, QString(), listing, updatedAt};
}

// Whether the folder's listing in the index is older than `updatedAt` (or missing).
bool listedBefore(QSqlDatabase &db, const QString &folderId, const QString &updatedAt, bool *known = nullptr)
{
    const QList<DbRow> rows =
        DbStatement::rows(db, QStringLiteral("SELECT listedAt FROM entry WHERE fileId = ? AND isFolder = 1"), {folderId});
    if (known)
        *known = !rows.isEmpty();
    return rows.isEmpty() || rows.first().value(QLatin1String("listedAt")).toString() != updatedAt;
}

QVariant orNull(const std::optional<QString> &value)
{
    return value ? QVariant(*value) : QVariant(QMetaType(QMetaType::QString));
}

void upsert(RepeatedStatement &statement, const ListedEntry &entry, qint64 listing)
{
    const DriveListItem &item = entry.item;
    statement.exec({item.fileId, item.parentFileId, item.name, item.isFile ? 0 : 1,
                    item.size ? QVariant(*item.size) : QVariant(QMetaType(QMetaType::LongLong)),
                    orNull(item.fileExtension), item.createdAt, entry.updatedAt, entry.contentHash,
                    orNull(item.thumbnail), listing});
}

const char *const s_upsert =
    "INSERT INTO entry (fileId, parentId, name, isFolder, size, fileExtension, createdAt, updatedAt, contentHash,"
    " thumbnail, listing) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
    " ON CONFLICT (fileId) DO UPDATE SET parentId = excluded.parentId, name = excluded.name,"
    " isFolder = excluded.isFolder, size = excluded.size, fileExtension = excluded.fileExtension,"
    " createdAt = excluded.createdAt, updatedAt = excluded.updatedAt, thumbnail = excluded.thumbnail,"
    " listing = excluded.listing,"
    // Tags belong to the bytes they were read from.
    " title = iif(contentHash IS excluded.contentHash, title, NULL),"
    " artist = iif(contentHash IS excluded.contentHash, artist, NULL),"
    " album = iif(contentHash IS excluded.contentHash, album, NULL),"
    " durationMs = iif(contentHash IS excluded.contentHash, durationMs, NULL),"
    " contentHash = excluded.contentHash";

// Drops the children of `folderId` that its listing `listing` did not meet, with their subtrees.
void dropUnmet(QSqlDatabase &db, const QString &folderId, qint64 listing)
{
    const QString subtree = QStringLiteral(
        "WITH RECURSIVE gone(id) AS (SELECT fileId FROM entry WHERE parentId = ? AND listing <> ?"
        " UNION ALL SELECT entry.fileId FROM entry JOIN gone ON entry.parentId = gone.id) ");
    DbStatement::run(db, subtree + QStringLiteral("DELETE FROM walkQueue WHERE folderId IN gone"), {folderId, listing});
    DbStatement::run(db, subtree + QStringLiteral("DELETE FROM entry WHERE fileId IN gone"), {folderId, listing});
}


} // namespace

namespace DriveIndexStore {

QString pathIn(const QString &dbFolder)
{
    return dbFolder + QStringLiteral("/drive_index.db");
}

void prepare(QSqlDatabase &db)
{
    DbStatement::run(db, QStringLiteral("PRAGMA journal_mode = WAL"));
    for (const char *statement : s_createStatements)
        DbStatement::run(db, QString::fromLatin1(statement));
}

State state(QSqlDatabase &db)
{
    State state;
    state.rootId = metaValue(db, s_rootId);
    state.walkedOnce = metaValue(db, s_walkedOnce) == QStringLiteral("1");
    state.changedSince = metaValue(db, s_changedSince);
    const QList<DbRow> rows = DbStatement::rows(
        db, QStringLiteral("SELECT folderId, marker, listing, updatedAt FROM walkQueue ORDER BY seq"));
    for (const DbRow &row : rows) {
        state.queue.append({row.value(QLatin1String("folderId")).toString(), row.value(QLatin1String("marker")).toString(),
                            row.value(QLatin1String("listing")).toLongLong(),
                            row.value(QLatin1String("updatedAt")).toString()});
    }
    state.folders = count(db, QStringLiteral("SELECT count(*) AS n FROM entry WHERE isFolder = 1 AND listedAt IS NOT NULL"));
    state.files = count(db, QStringLiteral("SELECT count(*) AS n FROM entry WHERE isFolder = 0"));
    return state;
}

void reset(QSqlDatabase &db)
{
    DbTransaction transaction(db);
    for (const char *table : {"entry", "walkQueue", "meta"})
        DbStatement::run(db, QStringLiteral("DELETE FROM ") + QLatin1String(table));
    transaction.commit();
}

std::optional<WalkJob> startWalk(QSqlDatabase &db, const QString &startedAt, const std::optional<ListedEntry> &root)
{
    DbTransaction transaction(db);
    if (metaValue(db, s_walkStartedAt).isEmpty())
        setMeta(db, s_walkStartedAt, startedAt);
    std::optional<WalkJob> job;
    if (root) {
        setMeta(db, s_rootId, root->item.fileId);
        RepeatedStatement statement(db, QString::fromLatin1(s_upsert));
        upsert(statement, *root, 0);
        job = queueFolder(db, root->item.fileId, root->updatedAt);
    }
    transaction.commit();
    return job;
}

QList<WalkJob> queueChanged(QSqlDatabase &db, const QList<FolderStamp> &stamps)
{
    DbTransaction transaction(db);
    QList<WalkJob> jobs;
    for (const FolderStamp &stamp : stamps) {
        bool known = false;
        if (!listedBefore(db, stamp.folderId, stamp.updatedAt, &known) || !known)
            continue;
        if (const std::optional<WalkJob> job = queueFolder(db, stamp.folderId, stamp.updatedAt))
            jobs.append(*job);
    }
    transaction.commit();
    return jobs;
}

PageStored storePage(QSqlDatabase &db, const WalkJob &job, const QList<ListedEntry> &entries, const QString &nextMarker)
{
    DbTransaction transaction(db);
    PageStored stored;
    RepeatedStatement statement(db, QString::fromLatin1(s_upsert));
    for (const ListedEntry &entry : entries) {
        if (!entry.item.isFile && listedBefore(db, entry.item.fileId, entry.updatedAt)) {
            if (const std::optional<WalkJob> child = queueFolder(db, entry.item.fileId, entry.updatedAt))
                stored.newJobs.append(*child);
        }
        upsert(statement, entry, job.listing);
    }
    if (nextMarker.isEmpty()) {
        dropUnmet(db, job.folderId, job.listing);
        DbStatement::run(db, QStringLiteral("UPDATE entry SET listedAt = ? WHERE fileId = ?"), {job.updatedAt, job.folderId});
        DbStatement::run(db, QStringLiteral("DELETE FROM walkQueue WHERE folderId = ?"), {job.folderId});
        stored.folderDone = true;
    } else {
        DbStatement::run(db, QStringLiteral("UPDATE walkQueue SET marker = ? WHERE folderId = ?"), {nextMarker, job.folderId});
    }
    transaction.commit();
    return stored;
}

void dropJob(QSqlDatabase &db, const QString &folderId)
{
    DbStatement::run(db, QStringLiteral("DELETE FROM walkQueue WHERE folderId = ?"), {folderId});
}

void forget(QSqlDatabase &db, const QString &fileId)
{
    DbStatement::run(db, QStringLiteral("DELETE FROM entry WHERE fileId = ? AND isFolder = 0"), {fileId});
}

void finishWalk(QSqlDatabase &db, bool complete)
{
    DbTransaction transaction(db);
    if (complete)
        setMeta(db, s_changedSince, metaValue(db, s_walkStartedAt));
    DbStatement::run(db, QStringLiteral("DELETE FROM meta WHERE key = ?"), {s_walkStartedAt});
    setMeta(db, s_walkedOnce, QStringLiteral("1"));
    transaction.commit();
}

DriveListItem itemOf(const DbRow &row, const QString &driveId)
{
    DriveListItem item;
    item.isFile = row.value(QLatin1String("isFolder")).toInt() == 0;
    item.driveId = driveId;
    item.fileId = row.value(QLatin1String("fileId")).toString();
    item.parentFileId = row.value(QLatin1String("parentId")).toString();
    item.name = row.value(QLatin1String("name")).toString();
    item.createdAt = row.value(QLatin1String("createdAt")).toString();
    const QVariant size = row.value(QLatin1String("size"));
    if (!size.isNull())
        item.size = size.toLongLong();
    const QVariant extension = row.value(QLatin1String("fileExtension"));
    if (!extension.isNull())
        item.fileExtension = extension.toString();
    const QVariant thumbnail = row.value(QLatin1String("thumbnail"));
    if (!thumbnail.isNull())
        item.thumbnail = thumbnail.toString();
    return item;
}

std::optional<QList<DriveListItem>> folderItems(QSqlDatabase &db, const QString &folderId, const QString &driveId)
{
    const QList<DbRow> folder = DbStatement::rows(
        db, QStringLiteral("SELECT 1 FROM entry WHERE fileId = ? AND listedAt IS NOT NULL"), {folderId});
    if (folder.isEmpty())
        return std::nullopt;
    const QList<DbRow> rows = DbStatement::rows(
        db, QStringLiteral("SELECT fileId, parentId, name, isFolder, size, fileExtension, createdAt, thumbnail"
                           " FROM entry WHERE parentId = ?"),
        {folderId});
    QList<DriveListItem> items;
    items.reserve(rows.size());
    for (const DbRow &row : rows)
        items.append(itemOf(row, driveId));
    return items;
}

} // namespace DriveIndexStore
