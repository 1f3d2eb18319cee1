#pragma once

#include "framework/controller.h"
#include "framework/observable.h"
#include "models/collection.h"
#include "models/song.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QThreadPool>

#include <functional>
#include <optional>

class QWidget;

// The long-lived owner of what a user does to playlists apart from creating and showing one: the
// playlist list the sidebar, the grid and the sheets show; the add-to-playlist sheets for one
// song and for a library page's selection; rename and delete; the favourites playlist.
// Every user action writes in one database transaction, so a failure leaves nothing half-written.
class CollectionOperateComponents : public framework::Controller
{
    Q_OBJECT
public:
    // The side-sheet kind of the add-to-playlist sheets.
    static constexpr int RelationSheetKind = 2;

    explicit CollectionOperateComponents(QObject *parent = nullptr);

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
    // The create-playlist dialog; `submit` gets the typed name and says whether to close.
    static void showCreateDialog(QWidget *parent, std::function<bool(const QString &)> submit);

    // --- Memberships of the open sheet (collection_membership.cpp) ---
    bool isRelationLoading() const { return m_isRelationLoading; }
    const QList<qint64> &initialCollectionIds() const { return m_initialCollectionIds; }
    const QList<qint64> &tickedCollectionIds() const { return m_tickedCollectionIds; }
    bool isTicked(qint64 collectionId) const { return m_tickedCollectionIds.contains(collectionId); }
    // A tap on a playlist row of the open sheet; nothing is written until the sheet closes.
    void toggleTicked(qint64 collectionId);

    // Opens the add-to-playlist side sheet for `song` in the home window's sheet host, or closes
    // it when it is the top sheet already; closing applies the difference.
    void showSongRelationCollectionModal(QWidget *context, const Song &song);
    // The same choice as an overlay panel over `page` (the play detail page).
    void showSongRelationCollectionModalOfPlayDetail(QWidget *page, const Song &song);
    // Loads the song's memberships off the UI thread; only the answer for the song the sheet was
    // last opened for is applied.
    void getSongRelation(const QString &songId);
    // Writes the difference between the ticks and the memberships the sheet opened with.
    void submitRelation(const Song &song);

    // The batch sheet for the selection of the library page registered under `pageTag`.
    void showBatchSongRelationCollectionModal(QWidget *context, const QString &pageTag);
    void getBatchSongRelation();
    // Adds the page's selected songs to the ticked playlists, off the UI thread in one transaction.
    QCoro::Task<> submitRelationBatch(QString pageTag);

    // --- Rename and delete (collection_operate_components.cpp) ---
    framework::Observable<bool> isDeleting{false};
    framework::Observable<bool> isRenaming{false};
    void showRenameDialog(QWidget *context, qint64 collectionId, const QString &collectionName);
    // False, with a message, for an empty name, a name another playlist has, or a failed write.
    bool renameCollection(qint64 collectionId, const QString &name);
    void showDeleteConfirm(QWidget *context, qint64 collectionId);
    bool deleteCollection(qint64 collectionId);

    // --- Favourites (collection_favourite.cpp) ---
    std::optional<qint64> pendingFavoriteCollectionId;
    // The like button: toggles `song` in the favourites playlist, or asks which playlist that is.
    void showAddSongToFavoritenModal(QWidget *page, const Song &song);
    // The favourites choice panel over `page`; closing it stores the pending choice.
    void selectFavoriteCollectionModalOfPlayDetail(QWidget *page);
    // A tap on a row of the favourites choice: at most one playlist is the pending choice.
    void togglePendingFavorite(qint64 collectionId);
    void addSongToFavoriteCollection();

Q_SIGNALS:
    // Playlists were added, removed or reordered.
    void collectionListChanged();
    // The same playlists in the same order, with new names, song counts or covers.
    void collectionDetailsChanged();
    // The open sheet's loading state or ticks changed.
    void relationChanged();
    void pendingFavoriteChanged();
    // A song's memberships were written (the library marks and the playlist page follow it).
    void membershipsChanged();

private:
    // The cached cover of the song, empty when there is none.
    static QString coverOf(const QString &songId);
    void fillSortKeys();
    // Shows `list` with the cached cover of each playlist's newest song.
    void showCollections(QList<Collection> list, const QHash<qint64, QString> &firstSongs);
    void applySongRelation(const QString &songId, const QList<qint64> &collectionIds);
    // Removes the song from the playlist page that shows `collectionId`, if one shows.
    static void removeFromShownPlaylist(qint64 collectionId, const QString &songId);
    void afterMembershipChange();

    QList<Collection> m_collectionList;
    bool m_isRelationLoading = true;
    QList<qint64> m_initialCollectionIds;
    QList<qint64> m_tickedCollectionIds;
    // The song the membership sheet was opened for last; other answers are stale.
    QString m_relationSongId;
    // Membership loads run one after the other, so their answers arrive in the order asked.
    QThreadPool m_relationLoads;
    // Counts reloads of the list, so that an older one finishing late is not shown.
    quint64 m_listSerial = 0;
    // The library file whose missing sort keys were last filled.
    QString m_keyedFile;
};
