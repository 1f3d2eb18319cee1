#pragma once

#include "common/io_file_system.h"
#include "platform/index_file_writer.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QMultiHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>

class QNetworkAccessManager;
class QNetworkReply;

// A download into the cache failed: refused key, network or HTTP error, short body, disk error.
class DownloadCacheError : public std::runtime_error
{
public:
    explicit DownloadCacheError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
    QString message() const { return QString::fromStdString(what()); }
};

// A file download cache: files stored under a key in the cache's own folder (the folder named
// after the cache key inside Paths::cacheDir()), with an index on disk (".index.json" in that
// folder) that remembers which file belongs to which key and when it was stored. The index is
// written off the UI thread, changes coalesced, and whatever is pending is written at quit.
//
// - An entry is stale once it was neither stored nor played within the stale period; a stale
//   entry counts as absent and is removed. Stale entries are also removed when the cache is set up.
// - At most `maxEntries` entries are kept; the oldest go first.
// - Each entry remembers its plays ("played", "weight"; see CacheValue) so that a budget can
//   choose what to evict (CacheBudget); files the index does not name are removed at set-up.
// - Keys are plain identifiers (letters, digits, "_", "-", "." but not first; at most 200
//   characters) so a key can never name a path outside the folder; anything else is refused.
// - Downloads fetch the address directly (no request interceptor), stream into a temporary file
//   and enter the cache only once complete, so a partial download is never served.
// One instance per cache key should exist in a run; it lives on the UI thread.
class DownloadCache : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::seconds DefaultStalePeriod{30LL * 24 * 3600};
    static constexpr qint64 UnlimitedEntries = std::numeric_limits<qint64>::max();

    explicit DownloadCache(const QString &cacheKey, std::chrono::seconds stalePeriod = DefaultStalePeriod,
                           qint64 maxEntries = UnlimitedEntries, QObject *parent = nullptr);
    ~DownloadCache() override;

    static bool isValidKey(const QString &key);

    const QString &cacheKey() const { return m_cacheKey; }
    const QString &directory() const { return m_files.directory(); }

    // The absolute path of the file cached under `key`, or nullopt when there is none, the entry
    // is stale, the key is refused, or the file was deleted behind the cache's back (its entry is
    // then dropped).
    std::optional<QString> getFileFromCache(const QString &key);

    // Downloads `url` into the cache under `key` (replacing an earlier entry) and returns the
    // stored file's absolute path. Throws DownloadCacheError; nothing of a failed download stays.
    QCoro::Task<QString> downloadFile(QUrl url, QString key);

    // Ends the downloads under `key` in progress; each fails as a network error would.
    void cancelDownloads(const QString &key);

    // Stores `data` under `key` as a download would, in a file named with `suffix` (a picture
    // found inside a song, say), and returns the stored file's absolute path. Throws
    // DownloadCacheError.
    QCoro::Task<QString> storeData(QByteArray data, QString key, QString suffix);

    // Counts a play of the entry under `key` (nothing when there is none).
    void recordPlay(const QString &key);
    // The index as it is now: key → {file, stored, played, weight}. Cheap to copy, safe to read
    // on another thread.
    QJsonObject entries() const { return m_index; }
    // Removes the entries of `keys` that are still as in `seen` (an earlier entries()), files
    // deleted on the thread pool; an entry stored anew since then stays. Returns the removed keys.
    QStringList evict(const QStringList &keys, const QJsonObject &seen);

    // Forgets every entry and deletes the cache's files (on the thread pool); downloads still in
    // progress are not disturbed. Completes once the files are gone and the empty index is saved.
    QCoro::Task<> emptyCache();

    // Milliseconds since the epoch; replaceable so tests can age entries.
    void setClock(std::function<qint64()> nowMs) { m_nowMs = std::move(nowMs); }
    qint64 now() const { return m_nowMs(); }

Q_SIGNALS:
    // The index file has been written.
    void indexSaved();
    // A whole file has entered the cache under `key`.
    void stored(const QString &key);
    // A download under `key` has `received` of its `total` bytes (-1 when unknown) in the file
    // `partPath`, which keeps growing until the download ends.
    void downloadProgress(const QString &key, const QString &partPath, qint64 received, qint64 total);

private:
    QString indexPath() const;
    void loadIndex();
    void saveIndex();
    bool isStale(const QJsonObject &entry) const;
    void removeEntry(const QString &key);
    void dropStaleEntries();
    void enforceEntryLimit();
    void deleteFilesInBackground(const QStringList &paths) const;
    void removeUnindexedFiles() const;
    QString fileNameFor(const QString &key, const QUrl &url) const;
    QCoro::Task<> fetchInto(QUrl url, QString tempPath, QString key);
    QString enter(const QString &key, const QString &tempPath, const QString &fileName);

    QString m_cacheKey;
    IOFileSystem m_files;
    std::chrono::seconds m_stalePeriod;
    qint64 m_maxEntries;
    QJsonObject m_index;
    IndexFileWriter m_indexWriter;
    QNetworkAccessManager *m_network;
    std::function<qint64()> m_nowMs;
    quint64 m_downloadSerial = 0;
    QMultiHash<QString, QPointer<QNetworkReply>> m_running; // downloads in progress by key
};
