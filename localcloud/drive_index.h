#pragma once

#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QString>

#include <functional>

namespace localcloud {

// One file or folder of a drive. The drive name and the name on disk usually agree; they differ
// only when the drive holds two entries of the same name in one folder (trashed or "ignore" mode).
struct DriveEntry
{
    QString id;
    QString parentId;         // "root" at the top
    QString name;
    QString diskName;
    bool folder = false;
    bool trashed = false;
    bool pending = false;     // created, upload not yet completed: not visible
    QString uploadId;
    int partCount = 0;        // parts the pending upload is made of, numbered from 1
    qint64 createdMs = 0;
    qint64 modifiedMs = 0;
    qint64 size = 0;
};

// A copy of one entry with where its bytes live, handed out so callers work without the lock.
struct FileRecord
{
    DriveEntry entry;
    QString driveId;
    QString diskPath;
};

inline const QString kRootId = QStringLiteral("root");

// The entries of one drive by id and by folder. Holds no lock: its owner serialises access.
class DriveIndex
{
public:
    static DriveIndex fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    const DriveEntry *find(const QString &id) const;
    DriveEntry *find(const QString &id);
    // Pointers into the index stay valid only until the next insert.
    QList<const DriveEntry *> childrenOf(const QString &folderId) const;
    const DriveEntry *childWithDiskName(const QString &folderId, const QString &diskName) const;
    // A visible entry of that name (and kind) in the folder, for the name-clash modes of create.
    const DriveEntry *visibleChild(const QString &folderId, const QString &name, bool folder) const;
    bool nameVisible(const QString &folderId, const QString &name) const;

    void insert(const DriveEntry &entry);
    void removeTree(const QString &id);
    void forEach(const std::function<void(const DriveEntry &)> &visit) const;

private:
    QHash<QString, DriveEntry> m_entries;
    QHash<QString, QSet<QString>> m_children;
};

} // namespace localcloud
