#pragma once

#include "components/song_cover_store.h"

#include <QCoroTask>
#include <QString>

class DownloadCache;

// The small covers of library rows. The first time a row's cover is needed its lookup runs once
// (information file, then the cover cache, then the listing's thumbnail address).
class CacheSongImg : public SongCoverStore
{
    Q_OBJECT
public:
    explicit CacheSongImg(DownloadCache *imgCache, QObject *parent = nullptr);

    // The lookup: the local path of the cover, "" when the song has none. Throws on a failed
    // download (the information file is then left unchanged).
    static QCoro::Task<QString> lookup(DownloadCache *imgCache, QString fileId, QString thumbnail,
                                       QString parentFileId);

    // Starts the lookup of a cover unless it ran already.
    void request(const QString &fileId, const QString &thumbnail, const QString &parentFileId);

private:
    DownloadCache *m_imgCache;
};
