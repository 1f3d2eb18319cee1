#pragma once

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <functional>
#include <optional>

class DownloadCache;

// The bytes of everything under the folder, at every depth; nothing when it does not exist.
std::optional<qint64> folderSize(const QString &path);

// Holds the caches under one cap: the song cache and the smaller caches beside it (covers, song
// information, lyrics) together take at most `cap` bytes on disk. Only songs are evicted, the
// least valuable first (chooseEvictions); songs a keep source names (the playing song, the next
// ones of the queue) stay. A download makes room for its whole size as its first bytes arrive,
// so the folder does not overshoot while it runs. Sizes are read and victims chosen on the
// thread pool; the UI thread only applies the result to the index.
class CacheBudget : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 DefaultCap = 2LL * 1024 * 1024 * 1024;

    // `songs` is evicted from; `folders` are all folders counted, the song cache's among them.
    CacheBudget(DownloadCache *songs, QStringList folders, qint64 cap, QObject *parent = nullptr);

    qint64 cap() const { return m_cap; }
    void setCap(qint64 bytes);
    // Bytes on disk at the last measure, after its evictions; -1 before the first.
    qint64 used() const { return m_used; }

    // A source of song keys that must not be evicted. Kept playlists add theirs here.
    void addKeepSource(std::function<QSet<QString>()> source);

    // Measures the folders and evicts what the cap asks for, in the background; asked while a
    // measure runs, it runs once more after it. Each measure ends with usageChanged.
    void enforce();

Q_SIGNALS:
    // A measure has ended: `used` bytes of `cap` (after its evictions).
    void usageChanged(qint64 used, qint64 cap);

private:
    QSet<QString> keptKeys() const;
    void onDownloadProgress(const QString &key, const QString &partPath, qint64 received, qint64 total);
    QCoro::Task<> run();
    QCoro::Task<> measureAndEvict();

    QPointer<DownloadCache> m_songs;
    QStringList m_folders;
    qint64 m_cap;
    qint64 m_used = -1;
    QList<std::function<QSet<QString>()>> m_keepSources;
    // Downloads in progress: part file → the size it will reach.
    QHash<QString, qint64> m_reserved;
    bool m_running = false;
    bool m_again = false;
};
