#pragma once

#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QString>

class DownloadCache;
class QPainter;
class QRect;

// The small covers of playlist rows: only a cover already in the cover cache shows; nothing is
// downloaded. Each picture is read and scaled off the UI thread once, then kept in memory.
class ShowSongImg : public QObject
{
    Q_OBJECT
public:
    ShowSongImg(DownloadCache *imgCache, int side, QObject *parent = nullptr);

    // Paints the cover of `songId` (starting its lookup the first time), or the music-note
    // placeholder while it loads and when there is none.
    void paint(QPainter *painter, const QRect &rect, const QString &songId);

Q_SIGNALS:
    void changed(const QString &songId);

private:
    void request(const QString &songId);

    DownloadCache *m_imgCache;
    int m_side;
    QHash<QString, QPixmap> m_covers; // a null pixmap: no cover, or still loading
};
