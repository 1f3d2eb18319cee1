#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>

#include <QCoroTask>

class DownloadCache;
class PlayUtil;

// Fetches the next two songs of the queue (in play order, shuffled or not) into the song cache,
// so that moving on to them starts as fast as a cached song. It only runs while the loaded song
// is in the cache, so it never takes bandwidth from a stream: a load that streams ends the fetch
// in progress, and so does a queue in which that song is no longer next. One song at a time, and
// nothing on a connection the system reports as metered.
class SongPrefetcher : public QObject
{
    Q_OBJECT
public:
    SongPrefetcher(PlayUtil *playUtil, DownloadCache *songs);

    // Looks again at what should be fetched, once the current burst of changes is over.
    void reconsider();

private:
    QCoro::Task<> fetchNext();
    bool loadedSongIsLocal() const;
    QStringList wanted() const;
    static bool isMetered();

    PlayUtil *m_playUtil;
    QPointer<DownloadCache> m_songs;
    QTimer m_pending;
    QString m_fetching; // the song being fetched, empty when none
    bool m_cancelled = false;
    QSet<QString> m_failed;
};
