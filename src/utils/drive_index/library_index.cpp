/*
 * Ties one drive's index together: it finds or makes the LibraryIndex, starts its walk, and serves
 * sorted folder reads from the index file. The walker's signals drive the status line and reload
 * the search after a walk. Reads and removals open the file by its path on worker threads, apart
 * from the walker's own writer.
 */
#include "utils/drive_index/library_index.h"

#include "framework/registry.h"
#include "platform/logger.h"
#include "platform/settings.h"
#include "utils/db_util.h"
#include "utils/drive_index/drive_index_store.h"
#include "utils/drive_index/drive_walker.h"
#include "utils/drive_index/index_search.h"

#include <QCollator>
#include <QDir>

#include <algorithm>

namespace {
const Logger s_log("LibraryIndex");
bool s_enabled = true;
} // namespace

// Looks the index up by drive id and makes it on the first call that finds everything in place.
// Each failure returns before anything is registered, so a later call tries again.
LibraryIndex *LibraryIndex::current()
{
    if (!s_enabled)
        return nullptr;
    const QString driveId = Settings::driveId.value().value_or(QString());
    const QString rootId = Settings::musicLibraryFileId.get();
    if (driveId.isEmpty() || rootId.isEmpty() || !DbUtil::isPlainDriveId(driveId))
        return nullptr;
    if (auto *index = framework::registry().find<LibraryIndex>(driveId))
        return index;
    QString folder;
    try {
        folder = DbUtil::getDbFileFolder();
    } catch (const DbError &error) {
        s_log.warning(error.message());
        return nullptr;
    }
    if (!QDir().mkpath(folder))
        return nullptr;
    auto *index = framework::registry().put(new LibraryIndex(DriveIndexStore::pathIn(folder), rootId, driveId), driveId, true);
    index->walker()->start();
    return index;
}

// Only changes what current() returns; an index already made and its running walk are not stopped.
void LibraryIndex::setEnabled(bool on)
{
    s_enabled = on;
}

// The path and root id are moved on, so the walker and the search take m_path and not the emptied
// parameter. This relies on m_path being declared before them.
LibraryIndex::LibraryIndex(QString path, QString rootId, QString driveId, QObject *parent)
    : QObject(parent)
    , m_path(std::move(path))
    , m_driveId(std::move(driveId))
    , m_walker(new DriveWalker(m_path, std::move(rootId), this))
    , m_search(new IndexSearch(m_path, this))
{
    connect(m_walker, &DriveWalker::progressChanged, this, &LibraryIndex::updateStatus);
    // A problem is cleared when a walk begins, not when it ends, so its message stays readable
    // afterwards. The search is reloaded only if it was loaded before; one nobody has used costs
    // nothing.
    connect(m_walker, &DriveWalker::runningChanged, this, [this] {
        if (m_walker->isRunning())
            m_problem.clear();
        else if (m_search->isReady())
            m_search->load();
        updateStatus();
    });
    connect(m_walker, &DriveWalker::problem, this, [this](const QString &message) {
        m_problem = message;
        updateStatus();
    });
}

void LibraryIndex::updateStatus()
{
    // A problem outranks progress, and a later walk without problems shows no text at all.
    if (!m_problem.isEmpty()) {
        statusText.set(m_problem);
        return;
    }
    if (m_walker->isRunning() && m_walker->isFirstWalk()) {
        statusText.set(QStringLiteral("正在建立音乐库索引：已读 %1 个文件夹，%2 首歌曲")
                           .arg(m_walker->foldersListed())
                           .arg(m_walker->filesListed()));
        return;
    }
    statusText.set(QString());
}

QFuture<LibraryIndex::FolderRead> LibraryIndex::folderItems(const QString &folderId, Order order) const
{
    return DbWorker::start(m_path, [folderId, order, driveId = m_driveId](QSqlDatabase &db) {
        // No value means the index does not hold the folder, which differs from an empty list. The
        // sort also happens on the worker, with its own collator.
        std::optional<QList<DriveListItem>> items = DriveIndexStore::folderItems(db, folderId, driveId);
        if (items)
            sort(*items, order);
        return items;
    });
}

void LibraryIndex::forget(const QString &fileId)
{
    DbWorker::start(m_path, [fileId](QSqlDatabase &db) { DriveIndexStore::forget(db, fileId); });
}

void LibraryIndex::sort(QList<DriveListItem> &items, Order order)
{
    // Names as people number files: "track2" before "track10", case ignored.
    QCollator names;
    names.setNumericMode(true);
    names.setCaseSensitivity(Qt::CaseInsensitive);
    // Descending order flips the comparison instead of reversing the list, so entries that compare
    // equal keep their incoming order both ways. Both tests are strict, as stable_sort requires.
    std::stable_sort(items.begin(), items.end(), [order, &names](const DriveListItem &a, const DriveListItem &b) {
        const int compared = order.byName ? names.compare(a.name, b.name) : a.createdAt.compare(b.createdAt);
        return order.descending ? compared > 0 : compared < 0;
    });
}
