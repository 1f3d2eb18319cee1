#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <QCoroTask>

class PlayService;
class PlayUtil;

// Hands the song that follows the loaded one (by the queue and the play mode) to the player while
// the loaded one plays, so the two join without a gap or a lost sample, and makes the song the
// player moved on to the loaded one. A change of the queue or the mode hands over again; a song
// the player moved on to that is no longer the one to follow gives way to the right one.
class NextSongHandover : public QObject
{
    Q_OBJECT
public:
    NextSongHandover(PlayUtil *playUtil, PlayService *player);

    // While held, nothing follows: the loaded song ends into silence (and completes).
    void setHeld(bool held);
    bool isHeld() const { return m_held; }

    // The queue index that follows the loaded entry in the play mode; -1 for an empty queue.
    static int followingIndex(int queueSize, int currentIndex, qint64 playMode);

private:
    void schedule();
    QCoro::Task<> handOver();
    void onAdvanced();

    PlayUtil *m_playUtil;
    QPointer<PlayService> m_player;
    QTimer m_pending;
    // Each handover gets a serial: one overtaken while it fetched an address hands nothing over.
    quint64 m_serial = 0;
    QString m_handedSongId;
    bool m_held = false;
};
