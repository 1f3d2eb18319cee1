#pragma once

#include "framework/controller.h"
#include "framework/observable.h"
#include "models/collection.h"

#include <QCoroTask>
#include <QList>

class CollectionFavourite;
class CollectionMembership;

// The long-lived owner of the playlists apart from creating and showing one: the playlist list the
// sidebar, the grid and the sheets show, rename and delete, and the two parts that change
// memberships (the add-to-playlist sheets' ticks and the favourites playlist). Every user action
// writes in one database transaction, so a failure leaves nothing half-written.
class CollectionOperateComponents : public framework::Controller
{
    Q_OBJECT
public:
    explicit CollectionOperateComponents(QObject *parent = nullptr);

    CollectionMembership *membership() const { return m_membership; }
    CollectionFavourite *favourite() const { return m_favourite; }

    const QList<Collection> &collectionList() const { return m_collectionList; }
    // Replaces the list and tells the views (the drive sign-out empties it this way).
    void setCollectionList(QList<Collection> list);
    // Reloads every playlist with its song count and the cached cover of its newest song.
    // A database failure is logged and leaves the list empty.
    void getCollectionList();
    // The same with the file opened, upgraded and read on the thread pool, for a library file
    // just replaced (a pull) or one with many memberships; a failure is logged and shown. Only the
    // newest reload is shown.
    QCoro::Task<> loadCollectionList();

    framework::Observable<bool> isDeleting{false};
    framework::Observable<bool> isRenaming{false};
    // False, with a message, for a name Collection::nameProblem refuses or a failed write.
    bool renameCollection(qint64 collectionId, const QString &name);
    bool deleteCollection(qint64 collectionId);

    // After memberships were written: the counts and covers reload off the UI thread, the like
    // button and the views that show memberships follow.
    void afterMembershipChange();
    // Removes the song from the playlist page that shows `collectionId`, if one shows.
    static void removeFromShownPlaylist(qint64 collectionId, const QString &songId);

Q_SIGNALS:
    // Playlists were added, removed or reordered.
    void collectionListChanged();
    // The same playlists in the same order, with new names, song counts or covers.
    void collectionDetailsChanged();
    // A song's memberships were written (the library marks and the playlist page follow it).
    void membershipsChanged();

private:
    // The cached cover of the song, empty when there is none.
    static QString coverOf(const QString &songId);
    void fillSortKeys();
    // Shows `list` with the cached cover of each playlist's newest song.
    void showCollections(QList<Collection> list, const QHash<qint64, QString> &firstSongs);

    CollectionMembership *m_membership;
    CollectionFavourite *m_favourite;
    QList<Collection> m_collectionList;
    // Counts reloads of the list, so that an older one finishing late is not shown.
    quint64 m_listSerial = 0;
    // The library file whose missing sort keys were last filled.
    QString m_keyedFile;
};
