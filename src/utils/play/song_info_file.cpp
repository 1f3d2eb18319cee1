/*
 * Stores each song's information as a JSON file and passes the disk work to a pool with a single
 * thread. The public coroutines build a job, queue it with a priority and wait for its result,
 * while readNow and updateNow do the actual file work inside those jobs. Since jobs run one at a
 * time, an update can read, merge and write without a lock.
 */
#include "utils/play/song_info_file.h"

#include "platform/download_cache.h"
#include "platform/logger.h"
#include "platform/paths.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>
#include <QThreadPool>
#include <QtConcurrent>

namespace {
const Logger s_log("SongInfoFile");

QThreadPool &serialPool()
{
    // Created on first use and never deleted, so no destructor waits for its jobs at exit.
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(1);
        return p;
    }();
    return *pool;
}

// Starts `work` on the serial thread; background work runs after any waiting normal work.
template<typename Work>
auto runSerially(SongInfoFile::Priority priority, Work work)
{
    // A higher number is taken first. Priority only orders waiting jobs; one already running is
    // not interrupted.
    return QtConcurrent::task(std::move(work))
        .onThreadPool(serialPool())
        .withPriority(priority == SongInfoFile::Priority::Normal ? 1 : 0)
        .spawn();
}

std::optional<QJsonObject> readNow(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

bool updateNow(const QString &path, const QJsonObject &values)
{
    // A file that is missing or holds no JSON object counts as empty, so the first update creates
    // it.
    QJsonObject info = readNow(path).value_or(QJsonObject());
    for (auto it = values.begin(); it != values.end(); ++it)
        info.insert(it.key(), it.value());
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(info).toJson(QJsonDocument::Compact));
    // The old file is replaced only here. If a write failed, commit returns false and the old
    // content remains.
    return file.commit();
}
} // namespace

QString SongInfoFile::folder()
{
    return Paths::cacheDir() + QStringLiteral("/libCachedInfoData");
}

QString SongInfoFile::pathOf(const QString &songId)
{
    return folder() + u'/' + songId;
}

// Arguments are taken by value, so the coroutine owns them while it is suspended.
QCoro::Task<std::optional<QJsonObject>> SongInfoFile::read(QString songId, Priority priority)
{
    // The id becomes a file name, so it is checked before a path is built from it.
    if (!DownloadCache::isValidKey(songId))
        co_return std::nullopt;
    const QString path = pathOf(songId);
    QFuture<std::optional<QJsonObject>> reading = runSerially(priority, [path] { return readNow(path); });
    co_return co_await reading;
}

QCoro::Task<> SongInfoFile::update(QString songId, QJsonObject values, Priority priority)
{
    if (!DownloadCache::isValidKey(songId)) {
        s_log.warning(QStringLiteral("拒绝了不合法的歌曲 id：") + songId);
        co_return;
    }
    const QString path = pathOf(songId);
    QFuture<bool> writing = runSerially(priority, [path, values] { return updateNow(path, values); });
    const bool written = co_await writing;
    // A failed write is only logged; the caller's wait ends as it does after a success.
    if (!written)
        s_log.severe(QStringLiteral("歌曲信息文件写入失败：") + path);
}

QCoro::Task<QJsonObject> SongInfoFile::updateGroup(QString key, QJsonValue value, GroupValues valuesFor, Priority priority)
{
    const QString root = folder();
    // Scan, calculation and writes form a single job, so no other update can change a file between
    // reading the group and writing it.
    QFuture<QJsonObject> writing = runSerially(priority, [root, key, value, valuesFor] {
        QStringList paths;
        QList<QJsonObject> group;
        for (const QFileInfo &entry : QDir(root).entryInfoList(QDir::Files)) {
            std::optional<QJsonObject> info = readNow(entry.filePath());
            // A file without the key yields an undefined value, which does not equal a string, so
            // songs with no album stay out of an album's group.
            if (info && info->value(key) == value) {
                paths.append(entry.filePath());
                group.append(*info);
            }
        }
        // Runs on the pool's thread, so the callback must not touch state that belongs to another
        // thread.
        const QJsonObject values = group.isEmpty() ? QJsonObject() : valuesFor(group);
        for (const QString &path : std::as_const(paths)) {
            if (values.isEmpty())
                break;
            // One failed file does not stop the rest, and the values are returned all the same.
            if (!updateNow(path, values))
                s_log.severe(QStringLiteral("歌曲信息文件写入失败：") + path);
        }
        return values;
    });
    co_return co_await writing;
}
