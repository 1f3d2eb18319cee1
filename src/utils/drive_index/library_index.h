#pragma once

#include "framework/observable.h"
#include "models/drive_list_item.h"
#include "utils/db/db_worker.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class DriveWalker;
class IndexSearch;

// The local index of the signed-in drive's music folder: its file, the walker that keeps it
// current, and the reads of the library pages. One per drive, made at its first use.
class LibraryIndex : public QObject
{
    Q_OBJECT
public:
    // The index of the signed-in drive, its walk started; none without a drive or a music folder,
    // or while switched off.
    static LibraryIndex *current();
    // Off, every library page pages through the drive as before the index existed.
    static void setEnabled(bool on);

    LibraryIndex(QString path, QString rootId, QString driveId, QObject *parent = nullptr);

    DriveWalker *walker() const { return m_walker; }
    // The whole-library search, loaded at its first use and again after each walk.
    IndexSearch *search() const { return m_search; }
    const QString &path() const { return m_path; }

    using FolderRead = WorkerResult<std::optional<QList<DriveListItem>>>;
    struct Order
    {
        bool byName = false;     // else by creation time
        bool descending = false;
    };
    // The entries of a folder the index holds whole, in that order; none when it does not hold it.
    // Read on the thread pool, so the UI thread never waits on a write.
    QFuture<FolderRead> folderItems(const QString &folderId, Order order) const;

    // Drops a file the program itself removed from the drive, so no page shows it from the index.
    void forget(const QString &fileId);

    // One line for the library page: the first walk's progress, or what stopped or skipped part
    // of a walk; empty otherwise.
    framework::Observable<QString> statusText;

    // By creation time, or by name as people number files ("2" before "10"), case ignored.
    static void sort(QList<DriveListItem> &items, Order order);

private:
    void updateStatus();

    QString m_path;
    QString m_driveId;
    DriveWalker *m_walker;
    IndexSearch *m_search;
    QString m_problem;
};
