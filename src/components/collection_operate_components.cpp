/*
 * Keeps the playlist list that the views show and replaces it after a successful rename, delete or
 * membership change. A reload takes the playlists and their first song ids from the database,
 * either in the calling thread (getCollectionList) or in a worker (loadCollectionList); then
 * showCollections adds the cached covers and setCollectionList stores the list and emits a signal.
 * Both reload paths raise m_listSerial, so a worker's answer is shown only if no other reload
 * began after it. Rename and delete catch DbError, show it and return false without reloading.
 */
#include "components/collection_operate_components.h"

#include "components/collection_favourite.h"
#include "components/collection_membership.h"
#include "framework/registry.h"
#include "pages/home/home_controller.h"
#include "pages/songList/song_list_controller.h"
#include "platform/download_cache.h"
#include "platform/logger.h"
#include "utils/db/collection_db_operator.h"
#include "utils/db/db_worker.h"
#include "utils/db_util.h"
#include "utils/play_util.h"
#include "utils/song_sort_key.h"
#include "utils/toast_util.h"

#include <QCoroFuture>
#include <QPointer>

namespace {
const Logger s_log("CollectionOperateComponents");

struct PlaylistRows
{
    QList<Collection> list;
    QHash<qint64, QString> firstSongs;
};

// The file's tables and indexes are brought up to date first, so the UI thread's later open finds
// nothing to do.
PlaylistRows readPlaylists(QSqlDatabase &db)
{
    DbUtil::prepare(db);
    return {CollectionDbOperator::getCollectionListFromDb(db), CollectionDbOperator::getFirstSongIdOfEveryCollection(db)};
}

void judgeFavourite()
{
    if (auto *player = framework::registry().find<PlayUtil>())
        player->judgeIsFavoriteOfCurrentSong();
}
} // namespace

CollectionOperateComponents::CollectionOperateComponents(QObject *parent)
    : Controller(parent)
    , m_membership(new CollectionMembership(this))
    , m_favourite(new CollectionFavourite(this))
{
}

void CollectionOperateComponents::setCollectionList(QList<Collection> list)
{
    // Ids are compared by position, and lists of different length are unequal. Going from ids [1,
    // 2] to [1, 2] with a new name emits collectionDetailsChanged; [2, 1] or [1, 2, 3] emits
    // collectionListChanged.
    const auto sameId = [](const Collection &a, const Collection &b) { return a.id == b.id; };
    const bool samePlaylists = std::equal(list.cbegin(), list.cend(), m_collectionList.cbegin(),
                                          m_collectionList.cend(), sameId);
    // Stored before either signal, because slots such as CollectionTickList::refresh read
    // collectionList() again.
    m_collectionList = std::move(list);
    if (samePlaylists)
        Q_EMIT collectionDetailsChanged();
    else
        Q_EMIT collectionListChanged();
}

QString CollectionOperateComponents::coverOf(const QString &songId)
{
    auto *player = framework::registry().find<PlayUtil>();
    if (songId.isEmpty() || !player || !player->imgCacheManager())
        return QString();
    return player->imgCacheManager()->getFileFromCache(songId).value_or(QString());
}

// The pinyin keys of stored songs that have none yet (a file from before the keys were kept, songs
// added one at a time) are stored in the background when the library is first listed in a run, so
// a playlist sorted by name later reads its keys.
void CollectionOperateComponents::fillSortKeys()
{
    const QString path = DbUtil::getDbFilePath();
    if (path == m_keyedFile)
        return;
    // A later listing of the same path returns above; a changed path starts another fill.
    m_keyedFile = path;
    SongSortKey::fillMissingInBackground(path);
}

void CollectionOperateComponents::getCollectionList()
{
    ++m_listSerial; // a reload still reading on the thread pool would be older than this one
    try {
        QList<Collection> list = CollectionDbOperator::getCollectionListFromDb();
        fillSortKeys();
        // One query for every cover, not one per playlist.
        showCollections(std::move(list), CollectionDbOperator::getFirstSongIdOfEveryCollection());
    } catch (const DbError &error) {
        s_log.severe(QStringLiteral("调用者发现异常：") + error.message());
        setCollectionList({});
    }
}

QCoro::Task<> CollectionOperateComponents::loadCollectionList()
{
    const QPointer<CollectionOperateComponents> self(this);
    // If reload 4 is still reading when 5 starts, 4 finds the serial at 5 after its await and
    // leaves, whether its read worked or failed.
    const quint64 serial = ++m_listSerial;
    QString path;
    try {
        path = DbUtil::getDbFilePath();
    } catch (const DbError &error) {
        s_log.severe(QStringLiteral("调用者发现异常：") + error.message());
        setCollectionList({});
        co_return;
    }
    auto reading = DbWorker::start(path, readPlaylists);
    auto rows = co_await reading;
    if (!self || serial != m_listSerial)
        co_return;
    if (!rows.ok()) {
        s_log.severe(QStringLiteral("调用者发现异常：") + rows.error);
        ToastUtil::showErrorMessage(rows.error);
        setCollectionList({});
        co_return;
    }
    fillSortKeys();
    showCollections(std::move(rows.value.list), rows.value.firstSongs);
}

void CollectionOperateComponents::showCollections(QList<Collection> list, const QHash<qint64, QString> &firstSongs)
{
    // A playlist missing from `firstSongs` gets an empty song id from the lookup, for which
    // coverOf returns an empty path.
    for (Collection &collection : list)
        collection.coverFilePath = coverOf(firstSongs.value(collection.id.value_or(0)));
    setCollectionList(std::move(list));
}

bool CollectionOperateComponents::renameCollection(qint64 collectionId, const QString &name)
{
    // Checked before isRenaming is raised, so a refused name does not touch the flag; every exit
    // after that has to lower it again.
    if (const QString problem = Collection::nameProblem(name); !problem.isEmpty()) {
        ToastUtil::showErrorMessage(problem);
        return false;
    }
    isRenaming.set(true);
    try {
        CollectionDbOperator::renameById(collectionId, name);
    } catch (const DbError &error) {
        s_log.severe(QStringLiteral("调用者发现异常：") + error.message());
        isRenaming.set(false);
        ToastUtil::showErrorMessage(error.message());
        return false;
    }
    isRenaming.set(false);
    ToastUtil::showSuccessMessage(QStringLiteral("修改成功"));
    // Reloads in the calling thread, so the list has been replaced by the time true is returned.
    getCollectionList();
    return true;
}

bool CollectionOperateComponents::deleteCollection(qint64 collectionId)
{
    isDeleting.set(true);
    try {
        CollectionDbOperator::deleteById(collectionId);
    } catch (const DbError &error) {
        s_log.severe(QStringLiteral("调用者发现异常：") + error.message());
        isDeleting.set(false);
        ToastUtil::showErrorMessage(error.message());
        return false;
    }
    isDeleting.set(false);
    ToastUtil::showSuccessMessage(QStringLiteral("删除成功"));
    getCollectionList();
    // The deleted playlist may have been the favourites one, so the like state of the current song
    // is judged again.
    judgeFavourite();
    Q_EMIT membershipsChanged();
    return true;
}

void CollectionOperateComponents::afterMembershipChange()
{
    // The task is not awaited: the two steps below go ahead without the read, so a slot of
    // membershipsChanged may still find the old counts in collectionList().
    loadCollectionList(); // the song counts and covers of the sidebar and the grid, read off the UI thread
    judgeFavourite();
    Q_EMIT membershipsChanged();
}

void CollectionOperateComponents::removeFromShownPlaylist(qint64 collectionId, const QString &songId)
{
    auto *home = framework::registry().find<HomeController>();
    // The page is looked up only while the home window is on this route, and it is changed only if
    // it shows the same playlist; otherwise nothing happens here.
    if (!home || home->currentRoute() != QStringLiteral("/songList"))
        return;
    auto *page = framework::registry().find<SongListController>(home->currentSongListTag);
    if (page && page->collectionId() == collectionId)
        page->removeSong(songId);
}
