#pragma once

#include "drive_index.h"
#include "json_file.h"
#include "listing.h"

#include <QHash>
#include <QString>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace localcloud {

enum class NameMode { Ignore, AutoRename, Refuse };

// One account's drive: a folder tree on disk under the data folder, its index of stable file ids,
// the recycle bin (a flag: trashed bytes stay where they are) and uploads in progress.
// With a music folder, "Lumora音乐/音乐库" is that folder rather than a folder of the tree.
// Picks up files added or removed on disk when a folder is read. Thread-safe.
class Drive
{
public:
    Drive(QString driveId, const QString &dir, QString musicDir);

    // Loads the index, reconciles it with the disk and sets up the library folder.
    void open();
    const QString &id() const { return m_id; }

    // A page of a folder's visible entries. Throws DriveError for unknown, trashed or non-folder ids.
    Page childPage(const QString &folderId, const PageRequest &request);
    // A page of the visible entries of one folder (none when it is not a visible folder), or of
    // the whole drive when no folder is given.
    Page visiblePage(const std::optional<QString> &folderId, const PageRequest &request);
    FileRecord get(const QString &id);

    struct Created
    {
        FileRecord record;
        bool exists = false;   // "refuse" mode found an entry of that name
    };
    // A file is created pending, to be uploaded in `partCount` parts (1 to kMaxParts).
    Created create(const QString &parentId, const QString &name, bool folder, NameMode mode, qint64 capacity,
                   int partCount = 1);
    // Whether a stored file has `size` bytes and a first kilobyte whose SHA-1 is `preHash` (hex).
    bool preHashMatches(qint64 size, const QString &preHash) const;
    void storeUpload(const QString &fileId, const QString &uploadId, int partNumber, const std::string &bytes,
                     qint64 capacity);
    // Joins the parts in part order into the file; refused while a part is missing.
    FileRecord complete(const QString &fileId, const QString &uploadId);

    static constexpr int kMaxParts = 10000;
    FileRecord trash(const QString &id);
    // Bytes of every stored file, the recycle bin's included, as the capacity counts them.
    qint64 spaceUsed() const;

private:
    QString diskPathOf(const QString &id) const;
    FileRecord recordOf(const DriveEntry &entry) const;
    // The page of `candidates` with its records; the lock is held.
    Page pageOf(QList<const DriveEntry *> candidates, const PageRequest &request) const;
    bool isVisible(const DriveEntry &entry) const;
    const DriveEntry &requireVisible(const QString &id) const;
    void requireFolder(const QString &id) const;
    QString uploadPathOf(const QString &fileId, int partNumber) const;
    DriveEntry &requirePendingUpload(const QString &fileId, const QString &uploadId);
    void joinParts(const QString &fileId, int partCount, const QString &target) const;
    qint64 usedBytes() const;

    void syncFolder(const QString &folderId);
    void touchFolder(const QString &folderId, qint64 ms);
    void syncTree(const QString &folderId);
    DriveEntry entryFromDisk(const QString &parentId, const QString &diskPath);
    void setUpLibrary();
    const DriveEntry *findVisibleFolder(const QString &parentId, const QString &name) const;
    DriveEntry makeFolder(const QString &parentId, const QString &name);
    QString freeDiskName(const QString &parentId, const QString &name, const QString &id) const;
    QString renamedForClash(const QString &parentId, const QString &name, bool folder) const;
    void saveIfChanged();

    const QString m_id;
    const QString m_filesDir;
    const QString m_uploadsDir;
    const QString m_musicDir;
    JsonFile m_indexFile;
    mutable std::recursive_mutex m_mutex;
    DriveIndex m_index;
    QHash<QString, qint64> m_scannedStamp;   // folder id -> disk folder mtime when last read
    QString m_libraryId;
    bool m_changed = false;
};

} // namespace localcloud
