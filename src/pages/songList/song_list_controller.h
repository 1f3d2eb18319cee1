#pragma once

#include "framework/controller.h"
#include "framework/observable.h"
#include "models/song.h"

#include <QCoroTask>
#include <QList>
#include <QString>

class PlayUtil;

// One playlist page's state: the playlist's header values, its songs as shown (sorted by the
// stored sort type and filtered by the search text), and the hand-over of its songs to the player.
class SongListController : public framework::Controller
{
    Q_OBJECT
public:
    template<typename T>
    using Value = framework::Observable<T>;

    Value<QString> collectionName;
    Value<QString> songCount;
    Value<QString> createDate;
    Value<QString> coverPath;
    Value<qint64> sortType{1};
    Value<bool> isSearch{false};
    Value<QString> searchText;
    // A load is running (the rows of the previous one still show).
    Value<bool> isLoading{false};

    // The labels of sort types 1 to 5.
    static QString sortLabel(qint64 type);

    qint64 collectionId() const { return m_collectionId; }
    const QList<Song> &songsOfCollection() const { return m_songsOfCollection; }

    void onInit() override;

    // Reloads the songs with the current search text and sort type, off the UI thread; a load
    // overtaken by a newer one is dropped.
    QCoro::Task<> getData();
    void changeSortType(qint64 type);
    void openAndCloseSearch();
    void setSearchText(const QString &text);
    // "开始播放": the playlist becomes the queue from its first song.
    void playAll();
    void playIndex(int index);
    void nextToPlay(int index);
    // Plays a playlist that shows nowhere (the grid's play button): its songs in the stored order.
    static QCoro::Task<> playCollection(qint64 collectionId);
    // The first shown entry of the song leaves the list and the count (it left the playlist).
    void removeSong(const QString &songId);

Q_SIGNALS:
    void listChanged();

private:
    PlayUtil *playUtil() const;
    // Plays the song at `index` and makes the shown list the queue.
    QCoro::Task<> startQueue(int index);
    void loadHeader();

    qint64 m_collectionId = 0;
    QList<Song> m_songsOfCollection;
    quint64 m_loadSerial = 0;
    quint64 m_playRequest = 0;
};

// Registers what a playlist page uses besides its own tagged controller.
void songListBinding();
