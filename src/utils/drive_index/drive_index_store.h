#pragma once

#include "models/db_row.h"
#include "utils/drive_index/walk_job.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

// The drive index file: every folder and file of the music folder as last listed, the tags once
// known, and the folders still to be listed (the walk's queue, so a walk goes on after a restart).
// It is a file of its own beside the playlist database, which sync pushes; this one never leaves
// the computer. Every function runs on a connection of the calling thread and throws DbError; the
// writing ones run in one transaction each, so a killed process leaves the file whole.
namespace DriveIndexStore {

// The file of the drive whose playlist database lives in `dbFolder`.
QString pathIn(const QString &dbFolder);
// Creates the tables when missing and turns on the write-ahead log, so readers never wait.
void prepare(QSqlDatabase &db);

struct State
{
    QString rootId;          // the music folder the index was built from
    bool walkedOnce = false; // a first walk has finished
    QString changedSince;    // folders changed after this time are looked at by the next walk
    QList<WalkJob> queue;    // folders of an unfinished walk
    qint64 folders = 0;      // folders listed whole
    qint64 files = 0;
};
State state(QSqlDatabase &db);

// Forgets everything: the index was built from another music folder.
void reset(QSqlDatabase &db);
// Begins a walk at `startedAt` (drive time); the first walk also stores the music folder itself
// and queues it: that job is returned.
std::optional<WalkJob> startWalk(QSqlDatabase &db, const QString &startedAt, const std::optional<ListedEntry> &root);
// The folders of `stamps` that the index holds with another time than it listed them at, queued.
QList<WalkJob> queueChanged(QSqlDatabase &db, const QList<FolderStamp> &stamps);

struct PageStored
{
    QList<WalkJob> newJobs;  // sub-folders that are new or changed, queued
    bool folderDone = false; // that was the folder's last page
};
// Stores one page of `job`'s listing; `nextMarker` "" when it was the last page, which drops the
// children the listing never met (with everything under them) and records the folder as listed.
PageStored storePage(QSqlDatabase &db, const WalkJob &job, const QList<ListedEntry> &entries, const QString &nextMarker);
// Gives up listing a folder for this walk (it is gone, or its listing is unreadable): the index
// keeps what it held, and the next walk looks at it again.
void dropJob(QSqlDatabase &db, const QString &folderId);
// Drops one file (the program removed it from the drive).
void forget(QSqlDatabase &db, const QString &fileId);
// The walk is over. After a `complete` one, the next looks only at folders changed since it began.
void finishWalk(QSqlDatabase &db, bool complete);

// A row of the entry table (fileId, parentId, name, isFolder, size, fileExtension, createdAt,
// thumbnail) as a listing's item of the drive `driveId`.
DriveListItem itemOf(const DbRow &row, const QString &driveId);
// The entries of a folder the index has listed whole, in no particular order; none when it has not.
// `driveId` fills the entries' drive.
std::optional<QList<DriveListItem>> folderItems(QSqlDatabase &db, const QString &folderId, const QString &driveId);

} // namespace DriveIndexStore
