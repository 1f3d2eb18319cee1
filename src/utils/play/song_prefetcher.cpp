#include "utils/play/song_prefetcher.h"

#include "platform/download_cache.h"
#include "platform/logger.h"
#include "utils/play_util.h"

#include <QNetworkInformation>

namespace {
const Logger s_log("SongPrefetcher");
}

SongPrefetcher::SongPrefetcher(PlayUtil *playUtil, DownloadCache *songs)
    : QObject(playUtil)
    , m_playUtil(playUtil)
    , m_songs(songs)
{
    m_pending.setSingleShot(true);
    m_pending.setInterval(0);
    connect(&m_pending, &QTimer::timeout, this, [this] { fetchNext(); });
    connect(m_playUtil, &PlayUtil::playListChanged, this, [this] {
        m_failed.clear();
        reconsider();
    });
    connect(&m_playUtil->playMode, &framework::ObservableBase::changed, this, &SongPrefetcher::reconsider);
    connect(&m_playUtil->currentSongId, &framework::ObservableBase::changed, this, &SongPrefetcher::reconsider);
    // The loaded song's own download ending frees the network.
    connect(songs, &DownloadCache::stored, this, &SongPrefetcher::reconsider);
}

void SongPrefetcher::reconsider()
{
    m_pending.start();
}

bool SongPrefetcher::loadedSongIsLocal() const
{
    const QString loaded = m_playUtil->currentSongId();
    return !loaded.isEmpty() && m_songs->getFileFromCache(loaded).has_value();
}

QStringList SongPrefetcher::wanted() const
{
    QStringList ids;
    for (const Song &song : m_playUtil->nextSongsOfQueue()) {
        if (song.songId != m_playUtil->currentSongId() && !ids.contains(song.songId)
            && !m_failed.contains(song.songId) && DownloadCache::isValidKey(song.songId)
            && !m_songs->getFileFromCache(song.songId))
            ids << song.songId;
    }
    return ids;
}

// Asked only when a fetch is about to start: the system's network information is loaded then.
bool SongPrefetcher::isMetered()
{
    static const bool available = QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Metered);
    return available && QNetworkInformation::instance() && QNetworkInformation::instance()->isMetered();
}

QCoro::Task<> SongPrefetcher::fetchNext()
{
    if (!m_songs)
        co_return;
    const bool local = loadedSongIsLocal();
    const QStringList ids = local ? wanted() : QStringList();
    if (!m_fetching.isEmpty()) {
        // A fetch that is no longer wanted, or that a stream needs the network of, ends; its end
        // comes back here.
        if (!ids.contains(m_fetching)) {
            m_cancelled = true;
            m_songs->cancelDownloads(m_fetching);
        }
        co_return;
    }
    if (ids.isEmpty() || isMetered())
        co_return;
    const QPointer<SongPrefetcher> self(this);
    const QString songId = ids.first();
    m_fetching = songId;
    Song song;
    for (const Song &next : m_playUtil->nextSongsOfQueue()) {
        if (next.songId == songId)
            song = next;
    }
    auto resolving = m_playUtil->engineAddressOf(song);
    const QString address = co_await std::move(resolving);
    if (!self)
        co_return;
    // Wanted still, and not stored meanwhile (an address without a scheme is the cached file).
    if (!address.contains(QStringLiteral("://")) || !wanted().contains(songId) || !loadedSongIsLocal()) {
        m_fetching.clear();
        if (address.isEmpty())
            m_failed.insert(songId); // no address now: tried again with the next queue
        reconsider();
        co_return;
    }
    s_log.fine(QStringLiteral("预取下一首：") + songId);
    m_cancelled = false;
    bool failed = false;
    try {
        auto download = m_songs->downloadFile(QUrl(address), songId);
        co_await std::move(download);
    } catch (const std::exception &error) {
        s_log.fine(QStringLiteral("预取未完成：") + QString::fromUtf8(error.what()));
        failed = true;
    }
    if (!self)
        co_return;
    // A song that failed by itself is not tried again for this queue; one stopped here is.
    if (failed && !m_cancelled)
        m_failed.insert(songId);
    m_fetching.clear();
    reconsider();
}
