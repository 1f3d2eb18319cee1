#include "components/cache_song_img.h"

#include "platform/download_cache.h"
#include "utils/play/song_info_file.h"

#include <QJsonObject>

namespace {
const QString SongImgKey = QStringLiteral("songImg");

QJsonObject coverValues(const QString &songImg, const QString &parentFileId)
{
    QJsonObject values;
    values.insert(SongImgKey, songImg);
    values.insert(QStringLiteral("parentFileId"), parentFileId);
    return values;
}
} // namespace

CacheSongImg::CacheSongImg(DownloadCache *imgCache, QObject *parent)
    : SongCoverStore(60, parent) // twice the row's 30 px square, for sharp HiDPI painting
    , m_imgCache(imgCache)
{
}

QCoro::Task<QString> CacheSongImg::lookup(DownloadCache *imgCache, QString fileId, QString thumbnail,
                                          QString parentFileId)
{
    auto reading = SongInfoFile::read(fileId, SongInfoFile::Priority::Background);
    const std::optional<QJsonObject> info = co_await std::move(reading);
    if (info && info->contains(SongImgKey)) {
        const QString songImg = info->value(SongImgKey).toString();
        if (songImg.isEmpty())
            co_return QString();
        if (const std::optional<QString> cached = imgCache->getFileFromCache(fileId))
            co_return *cached;
    }
    QString songImg;
    if (!thumbnail.isEmpty()) {
        auto download = imgCache->downloadFile(QUrl(thumbnail), fileId);
        songImg = co_await std::move(download);
    }
    auto saving = SongInfoFile::update(fileId, coverValues(songImg, parentFileId), SongInfoFile::Priority::Background);
    co_await std::move(saving);
    co_return songImg;
}

void CacheSongImg::request(const QString &fileId, const QString &thumbnail, const QString &parentFileId)
{
    DownloadCache *imgCache = m_imgCache;
    start(fileId, imgCache ? Lookup([imgCache, fileId, thumbnail, parentFileId] {
        return lookup(imgCache, fileId, thumbnail, parentFileId);
    }) : Lookup());
}
