/*
 * Follows one download through the cache's progress reports and reads its tags from two pieces,
 * the start of the part file and the last bytes of the song. The first report with enough data
 * settles how large both pieces must be; the head then grows with the download while the tail
 * comes by its own request. Whichever piece is complete last starts the parse through
 * readWhenReady(). Asynchronous answers carry the m_serial they began with and are dropped once
 * forget() has raised it.
 */
#include "utils/play/streamed_tags.h"

#include "platform/download_cache.h"
#include "platform/logger.h"
#include "platform/tag_reader.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QtConcurrent>

namespace {
const Logger s_log("StreamedTags");
constexpr qint64 SniffBytes = 4096;

QByteArray readHead(const QString &path, qint64 bytes)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(bytes) : QByteArray();
}
} // namespace

StreamedTags::StreamedTags(DownloadCache *cache, QObject *parent)
    : QObject(parent)
{
    connect(cache, &DownloadCache::downloadProgress, this, &StreamedTags::onProgress);
}

void StreamedTags::watch(const QString &key, const QUrl &url, const QString &extension)
{
    forget();
    m_key = key;
    m_url = url;
    m_extension = extension;
}

void StreamedTags::forget()
{
    ++m_serial; // answers for the song before are dropped
    m_key.clear();
    m_partPath.clear();
    m_received = 0;
    m_total = -1;
    m_headNeeded = -1;
    m_tail.clear();
    m_tailReady = false;
    m_reading = false;
}

void StreamedTags::onProgress(const QString &key, const QString &partPath, qint64 received, qint64 total)
{
    if (key != m_key || m_key.isEmpty() || total <= 0)
        return;
    m_partPath = partPath;
    m_received = received;
    m_total = total;
    // A song shorter than SniffBytes never reaches that mark, so its full length counts too: a
    // 3000-byte file is measured once all 3000 bytes are there.
    if (m_headNeeded < 0 && (received >= SniffBytes || received == total)) {
        const TagReader::Extent extent = TagReader::partialExtent(readHead(partPath, SniffBytes), total);
        m_headNeeded = extent.head;
        if (extent.head + extent.tail >= total)
            m_tailReady = true; // the head reaches the end: nothing to ask for
        else
            fetchTail(extent.tail);
    }
    readWhenReady();
}

void StreamedTags::fetchTail(qint64 bytes)
{
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QNetworkRequest request(m_url);
    // The range is open-ended: with m_total 5000000 and bytes 128 it reads "bytes=4999872-", the
    // last 128 bytes.
    request.setRawHeader("Range", "bytes=" + QByteArray::number(m_total - bytes) + '-');
    request.setTransferTimeout(30000);
    QNetworkReply *reply = m_network->get(request);
    const quint64 serial = m_serial;
    connect(reply, &QNetworkReply::finished, this, [this, reply, serial, bytes] {
        reply->deleteLater();
        if (serial != m_serial)
            return;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray body = reply->readAll();
        // A server that ignores the Range header answers 200 with the file from its start, so only
        // a 206 of the exact length is taken as the tail.
        if (reply->error() != QNetworkReply::NoError || status != 206 || body.size() != bytes) {
            s_log.fine(QStringLiteral("歌曲末尾标签读取失败：") + reply->errorString());
            // With an empty key onProgress() ignores later reports, and m_tailReady stays false,
            // so no parse starts for this song.
            m_key.clear(); // the whole file's tags will be read once it is cached
            return;
        }
        m_tail = body;
        // An APE tag with a cover can outgrow the bytes asked for: ask once more for all of it.
        const qint64 trailing = TagReader::trailingTagsSize(m_tail);
        if (trailing > m_tail.size() && trailing < m_total) {
            fetchTail(trailing);
            return;
        }
        m_tailReady = true;
        readWhenReady();
    });
}

void StreamedTags::readWhenReady()
{
    if (m_reading || m_headNeeded < 0 || !m_tailReady || m_received < m_headNeeded)
        return;
    // Only forget() resets this, not the end of the parse, so later progress reports cannot start
    // a second one for the same song.
    m_reading = true;
    // The worker gets copies, since watch() may change the members while it runs.
    const QString key = m_key;
    const QString path = m_partPath;
    const qint64 head = m_headNeeded;
    const QByteArray tail = m_tail;
    const qint64 total = m_total;
    const QString extension = m_extension;
    const quint64 serial = m_serial;
    QPointer<StreamedTags> self(this);
    QFuture<std::optional<AudioTags>> reading = QtConcurrent::run([path, head, tail, total, extension] {
        return TagReader::readPartialTags(readHead(path, head), tail, total, extension);
    });
    reading.then(this, [self, serial, key](const std::optional<AudioTags> &tags) {
        if (!self || serial != self->m_serial)
            return;
        if (tags)
            Q_EMIT self->tagsRead(key, *tags);
        else
            s_log.fine(QStringLiteral("下载途中无法读取歌曲标签：") + key);
    });
}
