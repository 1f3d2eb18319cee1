#include "components/show_song_img.h"

#include "platform/download_cache.h"

ShowSongImg::ShowSongImg(DownloadCache *imgCache, QObject *parent)
    : SongCoverStore(parent)
    , m_imgCache(imgCache)
{
}

void ShowSongImg::request(const QString &fileId)
{
    DownloadCache *imgCache = m_imgCache;
    start(fileId, imgCache ? Lookup([imgCache, fileId]() -> QCoro::Task<QString> {
        co_return imgCache->getFileFromCache(fileId).value_or(QString());
    }) : Lookup());
}
