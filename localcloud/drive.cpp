#include "drive.h"

#include "http_util.h"
#include "secrets.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace localcloud {

namespace {

const QString kMusicRootName = QStringLiteral("Lumora音乐");
const QString kLibraryName = QStringLiteral("音乐库");

DriveError notFound(const QString &id)
{
    return DriveError(404, QStringLiteral("NotFound.FileId"),
                      QStringLiteral("The resource file_id cannot be found. file_id: %1").arg(id));
}

DriveError inRecycleBin()
{
    return DriveError(403, QStringLiteral("ForbiddenFileInTheRecycleBin"),
                      QStringLiteral("This operation is forbidden for file in the recycle bin."));
}

DriveError capacityExceeded()
{
    return DriveError(403, QStringLiteral("ExceedCapacityForbidden"),
                      QStringLiteral("The drive has exceeded its capacity."));
}

void checkName(const QString &name)
{
    if (name.isEmpty() || name == "." || name == ".." || name.contains('/') || name.contains('\\')
        || name.contains(QChar(0)) || name.toUtf8().size() > 1024)
        throw BadInput(QStringLiteral("name is not a valid file name"));
}

} // namespace

Drive::Drive(QString driveId, const QString &dir, QString musicDir)
    : m_id(std::move(driveId)),
      m_filesDir(dir + "/files"),
      m_uploadsDir(dir + "/uploads"),
      m_musicDir(std::move(musicDir)),
      m_indexFile(dir + "/index.json")
{
}

void Drive::open()
{
    std::lock_guard lock(m_mutex);
    if (!QDir().mkpath(m_filesDir) || !QDir().mkpath(m_uploadsDir))
        throw std::runtime_error("cannot create the drive folder " + m_filesDir.toStdString());
    m_index = DriveIndex::fromJson(m_indexFile.load());
    if (!m_musicDir.isEmpty()) {
        if (!QDir().mkpath(m_musicDir))
            throw std::runtime_error("cannot create the music folder " + m_musicDir.toStdString());
        const DriveEntry *top = findVisibleFolder(kRootId, kMusicRootName);
        const DriveEntry *library = top ? findVisibleFolder(top->id, kLibraryName) : nullptr;
        m_libraryId = library ? library->id : QString();
    }
    syncTree(kRootId);
    if (!m_musicDir.isEmpty())
        setUpLibrary();
    saveIfChanged();
}

// --- reading -------------------------------------------------------------------------------

Page Drive::childPage(const QString &folderId, const PageRequest &request)
{
    std::lock_guard lock(m_mutex);
    requireFolder(folderId);
    syncFolder(folderId);
    saveIfChanged();
    QList<const DriveEntry *> visible = m_index.childrenOf(folderId);
    visible.removeIf([](const DriveEntry *child) { return child->trashed || child->pending; });
    return pageOf(std::move(visible), request);
}

Page Drive::visiblePage(const std::optional<QString> &folderId, const PageRequest &request)
{
    std::lock_guard lock(m_mutex);
    if (folderId) {
        const DriveEntry *folder = m_index.find(*folderId);
        const bool usable = *folderId == kRootId || (folder && folder->folder && isVisible(*folder));
        return usable ? childPage(*folderId, request) : pageOf({}, request);
    }
    syncTree(kRootId);
    saveIfChanged();
    QList<const DriveEntry *> visible;
    m_index.forEach([&](const DriveEntry &entry) {
        if (isVisible(entry))
            visible.append(&entry);
    });
    return pageOf(std::move(visible), request);
}

Page Drive::pageOf(QList<const DriveEntry *> candidates, const PageRequest &request) const
{
    Page page;
    const std::vector<DriveEntry> entries = pageEntriesOf(std::move(candidates), request, &page.total);
    for (const DriveEntry &entry : entries)
        page.items.push_back(recordOf(entry));
    page.nextMarker = nextMarkerOf(std::min(request.offset, page.total) + qsizetype(entries.size()), page.total);
    return page;
}

FileRecord Drive::get(const QString &id)
{
    std::lock_guard lock(m_mutex);
    return recordOf(requireVisible(id));
}

// --- changing ------------------------------------------------------------------------------

Drive::Created Drive::create(const QString &parentId, const QString &name, bool folder, NameMode mode, qint64 capacity,
                             int partCount)
{
    checkName(name);
    if (partCount < 1 || partCount > kMaxParts)
        throw DriveError(400, QStringLiteral("InvalidParameter.PartNumber"),
                         QStringLiteral("An upload has 1 to %1 parts.").arg(kMaxParts));
    std::lock_guard lock(m_mutex);
    requireFolder(parentId);
    syncFolder(parentId);
    if (!folder && capacity > 0 && usedBytes() >= capacity)
        throw capacityExceeded();
    if (mode == NameMode::Refuse) {
        if (const DriveEntry *existing = m_index.visibleChild(parentId, name, folder))
            return {recordOf(*existing), true};
    }
    const QString finalName = mode == NameMode::AutoRename && m_index.nameVisible(parentId, name)
        ? renamedForClash(parentId, name, folder)
        : name;
    if (folder) {
        const DriveEntry entry = makeFolder(parentId, finalName);
        saveIfChanged();
        return {recordOf(entry), false};
    }
    DriveEntry entry;
    entry.id = randomHex(20);
    entry.parentId = parentId;
    entry.name = finalName;
    entry.diskName = freeDiskName(parentId, finalName, entry.id);
    entry.pending = true;
    entry.uploadId = randomHex(16);
    entry.partCount = partCount;
    entry.createdMs = entry.modifiedMs = QDateTime::currentMSecsSinceEpoch();
    m_index.insert(entry);
    m_changed = true;
    saveIfChanged();
    return {recordOf(entry), false};
}

bool Drive::preHashMatches(qint64 size, const QString &preHash) const
{
    std::lock_guard lock(m_mutex);
    bool matched = false;
    m_index.forEach([&](const DriveEntry &entry) {
        if (matched || entry.folder || entry.pending || entry.trashed || entry.size != size)
            return;
        QFile file(diskPathOf(entry.id));
        if (file.open(QIODevice::ReadOnly))
            matched = QCryptographicHash::hash(file.read(1024), QCryptographicHash::Sha1).toHex().compare(
                          preHash.toLatin1(), Qt::CaseInsensitive) == 0;
    });
    return matched;
}

DriveEntry &Drive::requirePendingUpload(const QString &fileId, const QString &uploadId)
{
    DriveEntry *entry = m_index.find(fileId);
    if (!entry || !entry->pending || entry->uploadId != uploadId)
        throw DriveError(404, QStringLiteral("NotFound.UploadId"), QStringLiteral("The upload cannot be found."));
    return *entry;
}

void Drive::storeUpload(const QString &fileId, const QString &uploadId, int partNumber, const std::string &bytes,
                        qint64 capacity)
{
    std::lock_guard lock(m_mutex);
    const DriveEntry &entry = requirePendingUpload(fileId, uploadId);
    if (partNumber < 1 || partNumber > entry.partCount)
        throw DriveError(404, QStringLiteral("NotFound.UploadId"), QStringLiteral("The upload has no such part."));
    if (capacity > 0 && usedBytes() + qint64(bytes.size()) > capacity)
        throw capacityExceeded();
    QSaveFile file(uploadPathOf(fileId, partNumber));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size())
        || !file.commit())
        throw std::runtime_error("cannot store the upload");
}

FileRecord Drive::complete(const QString &fileId, const QString &uploadId)
{
    std::lock_guard lock(m_mutex);
    DriveEntry *entry = &requirePendingUpload(fileId, uploadId);
    requireFolder(entry->parentId);
    for (int part = 1; part <= entry->partCount; ++part) {
        if (!QFile::exists(uploadPathOf(fileId, part)))
            throw DriveError(400, QStringLiteral("InvalidParameter.PartNumber"),
                             QStringLiteral("Part %1 of the upload was never sent.").arg(part));
    }
    // Someone may have put a file of that name on disk since the create.
    if (QFileInfo::exists(diskPathOf(fileId)))
        entry->diskName = freeDiskName(entry->parentId, entry->name, entry->id);
    const QString target = diskPathOf(fileId);
    joinParts(fileId, entry->partCount, target);
    const QFileInfo info(target);
    entry->pending = false;
    entry->uploadId.clear();
    entry->size = info.size();
    entry->modifiedMs = info.lastModified().toMSecsSinceEpoch();
    const FileRecord record = recordOf(*entry);
    touchFolder(entry->parentId, QDateTime::currentMSecsSinceEpoch());
    saveIfChanged();
    return record;
}

FileRecord Drive::trash(const QString &id)
{
    std::lock_guard lock(m_mutex);
    const DriveEntry &visible = requireVisible(id);
    // The mounted music folder (and what holds it) is the user's own folder: it cannot be binned.
    for (QString at = m_libraryId; !at.isEmpty() && at != kRootId; at = m_index.find(at)->parentId) {
        if (at == id)
            throw DriveError(403, QStringLiteral("PermissionDenied"),
                             QStringLiteral("The music library folder cannot be moved to the recycle bin."));
    }
    DriveEntry *entry = m_index.find(visible.id);
    entry->trashed = true;
    touchFolder(entry->parentId, QDateTime::currentMSecsSinceEpoch());
    saveIfChanged();
    return recordOf(*entry);
}

// --- lookups -------------------------------------------------------------------------------

QString Drive::diskPathOf(const QString &id) const
{
    if (id == kRootId)
        return m_filesDir;
    if (id == m_libraryId && !m_musicDir.isEmpty())
        return m_musicDir;
    const DriveEntry *entry = m_index.find(id);
    return diskPathOf(entry->parentId) + '/' + entry->diskName;
}

FileRecord Drive::recordOf(const DriveEntry &entry) const
{
    return {entry, m_id, diskPathOf(entry.id)};
}

bool Drive::isVisible(const DriveEntry &entry) const
{
    if (entry.pending)
        return false;
    for (const DriveEntry *at = &entry; at; at = m_index.find(at->parentId)) {
        if (at->trashed)
            return false;
        if (at->parentId == kRootId)
            return true;
    }
    return false;
}

const DriveEntry &Drive::requireVisible(const QString &id) const
{
    const DriveEntry *entry = m_index.find(id);
    if (!entry || entry->pending)
        throw notFound(id);
    if (!isVisible(*entry))
        throw inRecycleBin();
    return *entry;
}

void Drive::requireFolder(const QString &id) const
{
    if (id == kRootId)
        return;
    if (!requireVisible(id).folder)
        throw DriveError(400, QStringLiteral("InvalidParameter.ParentFileId"),
                         QStringLiteral("The parent_file_id is not a folder."));
}

QString Drive::uploadPathOf(const QString &fileId, int partNumber) const
{
    return m_uploadsDir + '/' + fileId + '.' + QString::number(partNumber);
}

void Drive::joinParts(const QString &fileId, int partCount, const QString &target) const
{
    QSaveFile joined(target);
    if (!joined.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot move the upload into the drive");
    for (int part = 1; part <= partCount; ++part) {
        QFile piece(uploadPathOf(fileId, part));
        if (!piece.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read an uploaded part");
        while (!piece.atEnd()) {
            const QByteArray chunk = piece.read(1 << 20);
            if (chunk.isEmpty() || joined.write(chunk) != chunk.size())
                throw std::runtime_error("cannot join the uploaded parts");
        }
    }
    if (!joined.commit())
        throw std::runtime_error("cannot move the upload into the drive");
    for (int part = 1; part <= partCount; ++part)
        QFile::remove(uploadPathOf(fileId, part));
}

qint64 Drive::spaceUsed() const
{
    std::lock_guard lock(m_mutex);
    return usedBytes();
}

qint64 Drive::usedBytes() const
{
    qint64 used = 0;
    m_index.forEach([&used](const DriveEntry &entry) {
        if (!entry.folder && !entry.pending)
            used += entry.size;
    });
    return used;
}

const DriveEntry *Drive::findVisibleFolder(const QString &parentId, const QString &name) const
{
    return m_index.visibleChild(parentId, name, true);
}

// --- disk reconciliation -------------------------------------------------------------------

// Reads a folder from disk when it changed since the last read: new names get new ids, names gone
// from disk lose their entries, and new sub-folders are read at once so a search sees them.
void Drive::syncFolder(const QString &folderId)
{
    const QFileInfo info(diskPathOf(folderId));
    if (!info.isDir())
        return;
    const qint64 stamp = info.lastModified().toMSecsSinceEpoch();
    if (m_scannedStamp.value(folderId, -1) == stamp)
        return;
    m_scannedStamp.insert(folderId, stamp);

    QHash<QString, QString> knownByDiskName;
    for (const DriveEntry *child : m_index.childrenOf(folderId))
        knownByDiskName.insert(child->diskName, child->id);

    const QDir dir(info.filePath());
    bool childrenChanged = false;
    for (const QFileInfo &file : dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        DriveEntry *known = m_index.find(knownByDiskName.take(file.fileName()));
        if (known && known->folder == file.isDir()) {
            if (!known->folder && (known->size != file.size() || known->modifiedMs != file.lastModified().toMSecsSinceEpoch())) {
                known->size = file.size();
                known->modifiedMs = file.lastModified().toMSecsSinceEpoch();
                childrenChanged = true;
            }
            continue;
        }
        if (known)
            m_index.removeTree(known->id);
        const DriveEntry entry = entryFromDisk(folderId, file.filePath());
        m_index.insert(entry);
        childrenChanged = true;
        if (entry.folder)
            syncFolder(entry.id);
    }
    for (const QString &goneId : knownByDiskName) {
        const DriveEntry *gone = m_index.find(goneId);
        if (gone && !gone->pending && goneId != m_libraryId) {
            m_index.removeTree(goneId);
            childrenChanged = true;
        }
    }
    if (childrenChanged)
        touchFolder(folderId, stamp);
}

// A folder's updated_at follows changes of its direct children, as the drive reports it, so a
// client can tell which folders to list again.
void Drive::touchFolder(const QString &folderId, qint64 ms)
{
    m_changed = true;
    DriveEntry *folder = m_index.find(folderId);
    if (folder && folder->modifiedMs < ms)
        folder->modifiedMs = ms;
}

void Drive::syncTree(const QString &folderId)
{
    syncFolder(folderId);
    QStringList folders;   // ids, not pointers: reading sub-folders adds entries and moves them
    for (const DriveEntry *child : m_index.childrenOf(folderId)) {
        if (child->folder)
            folders.append(child->id);
    }
    for (const QString &id : folders)
        syncTree(id);
}

DriveEntry Drive::entryFromDisk(const QString &parentId, const QString &diskPath)
{
    const QFileInfo file(diskPath);
    DriveEntry entry;
    entry.id = randomHex(20);
    entry.parentId = parentId;
    entry.name = entry.diskName = file.fileName();
    entry.folder = file.isDir();
    entry.modifiedMs = file.lastModified().toMSecsSinceEpoch();
    entry.createdMs = file.birthTime().isValid() ? file.birthTime().toMSecsSinceEpoch() : entry.modifiedMs;
    entry.size = entry.folder ? 0 : file.size();
    return entry;
}

void Drive::setUpLibrary()
{
    const DriveEntry *top = findVisibleFolder(kRootId, kMusicRootName);
    const QString topId = top ? top->id : makeFolder(kRootId, kMusicRootName).id;
    const DriveEntry *library = findVisibleFolder(topId, kLibraryName);
    const QString libraryId = library ? library->id : makeFolder(topId, kLibraryName).id;
    if (libraryId != m_libraryId) {
        m_libraryId = libraryId;
        m_scannedStamp.remove(libraryId);
        syncTree(libraryId);
    }
}

DriveEntry Drive::makeFolder(const QString &parentId, const QString &name)
{
    DriveEntry entry;
    entry.id = randomHex(20);
    entry.parentId = parentId;
    entry.name = name;
    entry.diskName = freeDiskName(parentId, name, entry.id);
    entry.folder = true;
    entry.createdMs = entry.modifiedMs = QDateTime::currentMSecsSinceEpoch();
    if (!QDir().mkpath(diskPathOf(parentId) + '/' + entry.diskName))
        throw std::runtime_error("cannot create a folder in the drive");
    m_index.insert(entry);
    touchFolder(parentId, entry.createdMs);
    return entry;
}

// The drive name on disk when it is free there, else the name with a part of the id appended.
QString Drive::freeDiskName(const QString &parentId, const QString &name, const QString &id) const
{
    const bool taken = m_index.childWithDiskName(parentId, name) || QFileInfo::exists(diskPathOf(parentId) + '/' + name);
    return taken ? name + " ~" + id.left(8) : name;
}

// "a.mp3" -> "a(1).mp3", "folder" -> "folder(1)": the first number not yet used in the folder.
QString Drive::renamedForClash(const QString &parentId, const QString &name, bool folder) const
{
    const qsizetype dot = folder ? -1 : name.lastIndexOf('.');
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString suffix = dot > 0 ? name.mid(dot) : QString();
    for (int n = 1;; ++n) {
        const QString candidate = QStringLiteral("%1(%2)%3").arg(stem).arg(n).arg(suffix);
        if (!m_index.nameVisible(parentId, candidate))
            return candidate;
    }
}

void Drive::saveIfChanged()
{
    if (!m_changed)
        return;
    m_indexFile.save(m_index.toJson());
    m_changed = false;
}

} // namespace localcloud
