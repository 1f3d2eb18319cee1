#include "platform/cache_budget.h"

#include "platform/cache_eviction.h"
#include "platform/download_cache.h"
#include "platform/logger.h"

#include <QCoroFuture>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonObject>
#include <QtConcurrent>

#include <algorithm>

namespace {
const Logger s_log("CacheBudget");

struct Measure
{
    qint64 used = 0;     // on disk now
    qint64 reserved = 0; // still to come from downloads in progress
    QHash<QString, qint64> songBytes;
    QStringList victims;
    QStringList finishedParts;
};

// Runs on the thread pool: sizes on disk, and the songs to evict for the cap.
Measure measure(const QStringList &folders, const QString &songDir, const QJsonObject &entries,
                const QHash<QString, qint64> &reserved, const QSet<QString> &keep, qint64 cap, qint64 nowMs)
{
    Measure result;
    for (const QString &folder : folders)
        result.used += folderSize(folder).value_or(0);
    for (auto it = reserved.constBegin(); it != reserved.constEnd(); ++it) {
        const QFileInfo part(it.key());
        if (part.exists())
            result.reserved += std::max<qint64>(it.value() - part.size(), 0);
        else
            result.finishedParts << it.key();
    }
    QList<CachedSong> songs;
    songs.reserve(entries.size());
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
        const QJsonObject entry = it->toObject();
        const qint64 bytes = QFileInfo(songDir + u'/' + entry.value(QStringLiteral("file")).toString()).size();
        const qint64 stored = entry.value(QStringLiteral("stored")).toInteger();
        songs.append({it.key(), bytes, entry.value(QStringLiteral("played")).toInteger(stored),
                      entry.value(QStringLiteral("weight")).toDouble()});
        result.songBytes.insert(it.key(), bytes);
    }
    result.victims = chooseEvictions(songs, result.used + result.reserved - cap, keep, nowMs);
    return result;
}
} // namespace

std::optional<qint64> folderSize(const QString &path)
{
    if (!QFileInfo(path).isDir())
        return std::nullopt;
    qint64 total = 0;
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

CacheBudget::CacheBudget(DownloadCache *songs, QStringList folders, qint64 cap, QObject *parent)
    : QObject(parent)
    , m_songs(songs)
    , m_folders(std::move(folders))
    , m_cap(std::max<qint64>(cap, 0))
{
    connect(songs, &DownloadCache::stored, this, &CacheBudget::enforce);
    connect(songs, &DownloadCache::downloadProgress, this, &CacheBudget::onDownloadProgress);
}

void CacheBudget::setCap(qint64 bytes)
{
    m_cap = std::max<qint64>(bytes, 0);
    enforce();
}

void CacheBudget::addKeepSource(std::function<QSet<QString>()> source)
{
    m_keepSources.append(std::move(source));
}

QSet<QString> CacheBudget::keptKeys() const
{
    QSet<QString> kept;
    for (const auto &source : m_keepSources)
        kept.unite(source());
    return kept;
}

void CacheBudget::onDownloadProgress(const QString &, const QString &partPath, qint64, qint64 total)
{
    if (total <= 0 || m_reserved.contains(partPath))
        return;
    m_reserved.insert(partPath, total);
    enforce();
}

void CacheBudget::enforce()
{
    m_again = true;
    if (!m_running)
        run();
}

QCoro::Task<> CacheBudget::run()
{
    const QPointer<CacheBudget> self(this);
    m_running = true;
    while (m_again) {
        m_again = false;
        auto step = measureAndEvict();
        co_await std::move(step);
        if (!self)
            co_return;
        Q_EMIT usageChanged(m_used, m_cap);
    }
    m_running = false;
}

QCoro::Task<> CacheBudget::measureAndEvict()
{
    const QPointer<CacheBudget> self(this);
    if (!m_songs)
        co_return;
    const QJsonObject entries = m_songs->entries();
    QFuture<Measure> measuring = QtConcurrent::run(measure, m_folders, m_songs->directory(), entries, m_reserved,
                                                   keptKeys(), m_cap, m_songs->now());
    const Measure found = co_await measuring;
    if (!self || !m_songs)
        co_return;
    for (const QString &part : found.finishedParts)
        m_reserved.remove(part);
    // The queue may have moved on while the sizes were read.
    const QSet<QString> kept = keptKeys();
    QStringList victims;
    for (const QString &key : found.victims) {
        if (!kept.contains(key))
            victims << key;
    }
    qint64 used = found.used;
    for (const QString &key : m_songs->evict(victims, entries))
        used -= found.songBytes.value(key);
    m_used = used;
    if (!victims.isEmpty())
        s_log.fine(QStringLiteral("%1 of %2 bytes used after evicting %3 songs").arg(used).arg(m_cap).arg(victims.size()));
}
