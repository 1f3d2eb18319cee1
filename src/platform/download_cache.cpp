#include "platform/download_cache.h"

#include "platform/cache_eviction.h"
#include "platform/logger.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QCoroNetworkReply>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QtConcurrent>

#include <algorithm>

namespace {
const Logger s_log("DownloadCache");

const QString IndexFileName = QStringLiteral(".index.json");
const QString TempSuffix = QStringLiteral(".part");
constexpr int TransferTimeoutMs = 30000;

// Temporary files carry the process id so that set-up only removes leftovers of earlier runs.
QString processTag()
{
    return QStringLiteral(".%1-").arg(QCoreApplication::applicationPid());
}

QString stripQuery(const QUrl &url)
{
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}

// Keys and extensions are checked by hand: a regular expression engine loaded and compiled for
// two character classes would stay in memory for the whole run.
bool isAsciiAlphanumeric(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}
} // namespace

DownloadCache::DownloadCache(const QString &cacheKey, std::chrono::seconds stalePeriod, qint64 maxEntries,
                             QObject *parent)
    : QObject(parent)
    , m_cacheKey(cacheKey)
    , m_files(cacheKey)
    , m_stalePeriod(stalePeriod)
    , m_maxEntries(std::max<qint64>(maxEntries, 1))
    , m_indexWriter(indexPath())
    , m_network(new QNetworkAccessManager(this))
    , m_nowMs([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    connect(&m_indexWriter, &IndexFileWriter::written, this, &DownloadCache::indexSaved);
    loadIndex();
    dropStaleEntries();
    removeUnindexedFiles();
}

DownloadCache::~DownloadCache() = default;

bool DownloadCache::isValidKey(const QString &key)
{
    // 1 to 200 ASCII letters, digits, '_', '-' and '.', not starting with '.'.
    const auto allowed = [](QChar c) { return isAsciiAlphanumeric(c) || c == u'_' || c == u'-' || c == u'.'; };
    return !key.isEmpty() && key.size() <= 200 && key.front() != u'.' && std::all_of(key.begin(), key.end(), allowed);
}

std::optional<QString> DownloadCache::getFileFromCache(const QString &key)
{
    if (!isValidKey(key) || !m_index.contains(key))
        return std::nullopt;
    const QJsonObject entry = m_index.value(key).toObject();
    if (isStale(entry)) {
        removeEntry(key);
        saveIndex();
        return std::nullopt;
    }
    const QString path = directory() + u'/' + entry.value(QStringLiteral("file")).toString();
    if (!QFileInfo::exists(path)) {
        s_log.fine(QStringLiteral("%1: file of %2 is gone, entry dropped").arg(m_cacheKey, key));
        m_index.remove(key);
        saveIndex();
        return std::nullopt;
    }
    return path;
}

QCoro::Task<QString> DownloadCache::downloadFile(QUrl url, QString key)
{
    if (!isValidKey(key))
        throw DownloadCacheError(QStringLiteral("refused cache key \"%1\"").arg(key.left(64)));
    const QString tempPath =
        m_files.createFile(key + processTag() + QString::number(++m_downloadSerial) + TempSuffix);
    const QString fileName = fileNameFor(key, url);
    QPointer<DownloadCache> self(this);
    try {
        auto fetching = fetchInto(url, tempPath, key);
        co_await std::move(fetching);
    } catch (...) {
        QFile::remove(tempPath);
        throw;
    }
    if (!self) {
        QFile::remove(tempPath);
        throw DownloadCacheError(QStringLiteral("cache closed during the download"));
    }
    co_return enter(key, tempPath, fileName);
}

void DownloadCache::cancelDownloads(const QString &key)
{
    const QList<QPointer<QNetworkReply>> replies = m_running.values(key);
    for (const QPointer<QNetworkReply> &reply : replies) {
        if (reply)
            reply->abort();
    }
}

QCoro::Task<QString> DownloadCache::storeData(QByteArray data, QString key, QString suffix)
{
    if (!isValidKey(key) || !isValidKey(suffix))
        throw DownloadCacheError(QStringLiteral("refused cache key \"%1\"").arg(key.left(64)));
    const QString tempPath =
        m_files.createFile(key + processTag() + QString::number(++m_downloadSerial) + TempSuffix);
    QPointer<DownloadCache> self(this);
    QFuture<bool> writing = QtConcurrent::run([tempPath, data] {
        QFile file(tempPath);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size() && file.flush();
    });
    const bool written = co_await writing;
    if (!written || !self) {
        QFile::remove(tempPath);
        throw DownloadCacheError(QStringLiteral("cannot write %1").arg(tempPath));
    }
    co_return enter(key, tempPath, key + u'.' + suffix.toLower());
}

QString DownloadCache::enter(const QString &key, const QString &tempPath, const QString &fileName)
{
    if (m_index.contains(key))
        removeEntry(key);
    const QString path = directory() + u'/' + fileName;
    QFile::remove(path);
    if (!QFile::rename(tempPath, path)) {
        QFile::remove(tempPath);
        throw DownloadCacheError(QStringLiteral("cannot store the download as %1").arg(path));
    }
    QJsonObject entry;
    entry.insert(QStringLiteral("file"), fileName);
    entry.insert(QStringLiteral("stored"), m_nowMs());
    m_index.insert(key, entry);
    enforceEntryLimit();
    saveIndex();
    s_log.fine(QStringLiteral("%1: stored %2").arg(m_cacheKey, key));
    Q_EMIT stored(key);
    return path;
}

QCoro::Task<> DownloadCache::fetchInto(QUrl url, QString tempPath, QString key)
{
    QFile file(tempPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw DownloadCacheError(QStringLiteral("cannot write %1: %2").arg(tempPath, file.errorString()));
    QNetworkRequest request(url);
    request.setTransferTimeout(TransferTimeoutMs);
    QScopedPointer<QNetworkReply, QScopedPointerDeleteLater> reply(m_network->get(request));
    QString writeError;
    QNetworkReply *raw = reply.data();
    const auto writeChunk = [this, raw, &file, &writeError, &key, &tempPath] {
        const QByteArray chunk = raw->readAll();
        if (writeError.isEmpty() && file.write(chunk) != chunk.size()) {
            writeError = file.errorString();
            // The abort ends the awaited reply at once: the coroutine may run to its end and
            // free everything captured here before abort() returns, so nothing follows it.
            raw->abort();
            return;
        }
        // Flushed so that a reader of the growing file sees what was announced.
        if (!chunk.isEmpty() && writeError.isEmpty() && file.flush()) {
            const QVariant total = raw->header(QNetworkRequest::ContentLengthHeader);
            Q_EMIT downloadProgress(key, tempPath, file.size(), total.isValid() ? total.toLongLong() : -1);
        }
    };
    connect(raw, &QNetworkReply::readyRead, raw, writeChunk);
    QPointer<DownloadCache> self(this);
    m_running.insert(key, raw);
    co_await raw;
    if (self)
        m_running.remove(key, raw);
    raw->disconnect();
    writeChunk();
    const bool flushed = file.flush();
    file.close();

    const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!writeError.isEmpty() || !flushed)
        throw DownloadCacheError(QStringLiteral("writing the download failed: %1").arg(writeError));
    if (raw->error() != QNetworkReply::NoError)
        throw DownloadCacheError(QStringLiteral("download of %1 failed: %2").arg(stripQuery(url), raw->errorString()));
    if (url.scheme().startsWith(QLatin1String("http")) && (status < 200 || status > 299))
        throw DownloadCacheError(QStringLiteral("download of %1 answered HTTP %2").arg(stripQuery(url)).arg(status));
    const QVariant length = raw->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && !raw->hasRawHeader("Content-Encoding") && length.toLongLong() != file.size())
        throw DownloadCacheError(QStringLiteral("download of %1 ended after %2 of %3 bytes")
                                     .arg(stripQuery(url))
                                     .arg(file.size())
                                     .arg(length.toLongLong()));
}

void DownloadCache::recordPlay(const QString &key)
{
    if (!m_index.contains(key))
        return;
    QJsonObject entry = m_index.value(key).toObject();
    const qint64 now = m_nowMs();
    const qint64 last = entry.value(QStringLiteral("played")).toInteger(entry.value(QStringLiteral("stored")).toInteger());
    entry.insert(QStringLiteral("weight"), CacheValue::afterPlay(entry.value(QStringLiteral("weight")).toDouble(), last, now));
    entry.insert(QStringLiteral("played"), now);
    m_index.insert(key, entry);
    saveIndex();
}

QStringList DownloadCache::evict(const QStringList &keys, const QJsonObject &seen)
{
    QStringList removed;
    QStringList paths;
    for (const QString &key : keys) {
        const QJsonValue entry = m_index.value(key);
        if (entry.isUndefined() || entry != seen.value(key))
            continue;
        paths << directory() + u'/' + entry.toObject().value(QStringLiteral("file")).toString();
        m_index.remove(key);
        removed << key;
    }
    if (removed.isEmpty())
        return removed;
    saveIndex();
    deleteFilesInBackground(paths);
    s_log.fine(QStringLiteral("%1: evicted %2").arg(m_cacheKey, removed.join(u',')));
    return removed;
}

QCoro::Task<> DownloadCache::emptyCache()
{
    QPointer<DownloadCache> self(this);
    const qsizetype entries = m_index.size();
    m_index = {};
    saveIndex();
    const QString dir = directory();
    // Everything but the index and the temporary files of downloads in progress goes, so files
    // the index lost track of are removed as well.
    QFuture<void> removal = QtConcurrent::run([dir] {
        const QStringList names = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QString &name : names) {
            if (name != IndexFileName && !name.endsWith(TempSuffix))
                QFile::remove(dir + u'/' + name);
        }
    });
    co_await removal;
    if (!self)
        co_return;
    // Done once the emptied index is on disk too: a size taken then is what the folder holds.
    QCoro::Task<> indexWritten = m_indexWriter.settled();
    co_await indexWritten;
    s_log.fine(QStringLiteral("%1: emptied, %2 entries").arg(m_cacheKey).arg(entries));
}

QString DownloadCache::indexPath() const
{
    return directory() + u'/' + IndexFileName;
}

void DownloadCache::loadIndex()
{
    QFile file(indexPath());
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (!doc.isObject()) {
        s_log.warning(QStringLiteral("%1: unreadable index, starting empty").arg(m_cacheKey));
        return;
    }
    const QJsonObject stored = doc.object();
    for (auto it = stored.constBegin(); it != stored.constEnd(); ++it) {
        const QJsonObject entry = it->toObject();
        if (isValidKey(it.key()) && isValidKey(entry.value(QStringLiteral("file")).toString()))
            m_index.insert(it.key(), entry);
    }
}

void DownloadCache::saveIndex()
{
    m_indexWriter.schedule(m_index);
}

bool DownloadCache::isStale(const QJsonObject &entry) const
{
    // A file played lately is fresh however long ago it was stored.
    const qint64 stored = entry.value(QStringLiteral("stored")).toInteger();
    const qint64 touched = std::max(stored, entry.value(QStringLiteral("played")).toInteger(stored));
    return m_nowMs() - touched > std::chrono::milliseconds(m_stalePeriod).count();
}

void DownloadCache::removeEntry(const QString &key)
{
    const QString fileName = m_index.value(key).toObject().value(QStringLiteral("file")).toString();
    if (!fileName.isEmpty())
        QFile::remove(directory() + u'/' + fileName);
    m_index.remove(key);
}

void DownloadCache::dropStaleEntries()
{
    QStringList paths;
    for (auto it = m_index.begin(); it != m_index.end();) {
        if (isStale(it->toObject())) {
            paths << directory() + u'/' + it->toObject().value(QStringLiteral("file")).toString();
            it = m_index.erase(it);
        } else {
            ++it;
        }
    }
    if (paths.isEmpty())
        return;
    saveIndex();
    deleteFilesInBackground(paths);
}

void DownloadCache::enforceEntryLimit()
{
    while (m_index.size() > m_maxEntries) {
        auto oldest = std::min_element(m_index.constBegin(), m_index.constEnd(), [](const QJsonValue &a, const QJsonValue &b) {
            return a.toObject().value(QStringLiteral("stored")).toInteger()
                < b.toObject().value(QStringLiteral("stored")).toInteger();
        });
        removeEntry(oldest.key());
    }
}

// Left behind by earlier runs: temporary files of downloads cut short, and whole files whose
// entry a kill took before the index was written. Only files a minute older than this set-up go,
// so that files stored meanwhile, by this run or another instance's index not yet written, stay.
void DownloadCache::removeUnindexedFiles() const
{
    QSet<QString> indexed{IndexFileName};
    for (const QJsonValue &entry : m_index)
        indexed.insert(entry.toObject().value(QStringLiteral("file")).toString());
    const QString dir = directory();
    const QString ownTag = processTag();
    const QDateTime setUp = QDateTime::currentDateTimeUtc().addSecs(-60);
    (void)QtConcurrent::run([dir, ownTag, indexed, setUp] {
        // Matched by hand: a name filter would be turned into a regular expression.
        const QFileInfoList files = QDir(dir).entryInfoList(QDir::Files | QDir::Hidden);
        for (const QFileInfo &file : files) {
            const QString name = file.fileName();
            const bool oldPart = name.endsWith(TempSuffix) && !name.contains(ownTag);
            const bool unindexed = !name.endsWith(TempSuffix) && !indexed.contains(name) && file.lastModified() < setUp;
            if (oldPart || unindexed)
                QFile::remove(file.absoluteFilePath());
        }
    });
}

void DownloadCache::deleteFilesInBackground(const QStringList &paths) const
{
    (void)QtConcurrent::run([paths] {
        for (const QString &path : paths)
            QFile::remove(path);
    });
}

// The stored name is the key plus the extension of the address's file name, when it has a short
// one, so that readers that go by the extension know the file's kind.
QString DownloadCache::fileNameFor(const QString &key, const QUrl &url) const
{
    const QString suffix = QFileInfo(url.path()).suffix();
    if (!suffix.isEmpty() && suffix.size() <= 5 && std::all_of(suffix.begin(), suffix.end(), isAsciiAlphanumeric))
        return key + u'.' + suffix.toLower();
    return key;
}
