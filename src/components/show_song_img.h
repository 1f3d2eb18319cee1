#pragma once

#include "components/song_cover_store.h"

class DownloadCache;

// The small covers of playlist rows: only a cover already in the cover cache shows; nothing is
// downloaded or written.
class ShowSongImg : public SongCoverStore
{
    Q_OBJECT
public:
    explicit ShowSongImg(DownloadCache *imgCache, QObject *parent = nullptr);

    // Starts the lookup of a cover unless it ran already.
    void request(const QString &fileId);

private:
    DownloadCache *m_imgCache;
};
