#pragma once

#include "components/song_cover_store.h"

class DownloadCache;

// The small covers of playlist rows: only a cover already in the cover cache shows; nothing is
// downloaded or written.
class ShowSongImg : public SongCoverStore
{
    Q_OBJECT
public:
    // `side`: the square the delegate paints, in logical pixels.
    ShowSongImg(DownloadCache *imgCache, int side, QObject *parent = nullptr);

    // Paints the cover of `songId`, starting its lookup the first time.
    void paint(QPainter *painter, const QRect &rect, const QString &songId);

private:
    DownloadCache *m_imgCache;
};
