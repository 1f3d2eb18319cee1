#pragma once

#include "platform/audio_tags.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

class DownloadCache;
class QNetworkAccessManager;

// Reads the tags of a song while its download into the audio cache goes on, so its title,
// artist and cover show before the download ends: the leading tags from the growing part
// file's first bytes, the trailing ones (ID3v1, APE, an MP4 index written last) from one range
// request for the file's last bytes. One song at a time; watching another forgets the first.
class StreamedTags : public QObject {
    Q_OBJECT
public:
    explicit StreamedTags(DownloadCache *cache, QObject *parent = nullptr);

    // Watches the download under `key` from `url`; `extension` is that of the song's name.
    void watch(const QString &key, const QUrl &url, const QString &extension);
    void forget();

Q_SIGNALS:
    // At most once per watched download.
    void tagsRead(const QString &key, const AudioTags &tags);

private:
    void onProgress(const QString &key, const QString &partPath, qint64 received, qint64 total);
    void fetchTail(qint64 bytes);
    void readWhenReady();

    QNetworkAccessManager *m_network = nullptr;
    QString m_key;
    QUrl m_url;
    QString m_extension;
    QString m_partPath;
    qint64 m_received = 0;
    qint64 m_total = -1;
    qint64 m_headNeeded = -1; // -1 until the first bytes told it
    QByteArray m_tail;
    bool m_tailReady = false;
    bool m_reading = false;
    quint64 m_serial = 0;
};
