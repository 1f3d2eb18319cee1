#include "components/show_song_img.h"

#include "platform/download_cache.h"

ShowSongImg::ShowSongImg(DownloadCache *imgCache, int side, QObject *parent)
    : SongCoverStore(side * 2, parent) // twice the square, for sharp HiDPI painting
    , m_imgCache(imgCache)
{
}

void ShowSongImg::paint(QPainter *painter, const QRect &rect, const QString &songId)
{
    DownloadCache *imgCache = m_imgCache;
    start(songId, imgCache ? Lookup([imgCache, songId]() -> QCoro::Task<QString> {
        co_return imgCache->getFileFromCache(songId).value_or(QString());
    }) : Lookup());
    SongCoverStore::paint(painter, rect, songId);
}
