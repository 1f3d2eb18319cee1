/*
 * Loads a playlist's songs through a worker thread, holds them in shown order and hands them to
 * the player. Changing the sort type, editing the search text or closing the search ends in
 * getData, which replaces the list and emits listChanged. Loads and queue builds are coroutines
 * that resume after an await, when the controller may be gone or a newer request may have been
 * made; a guarded pointer and two counters detect that. The player is looked up when needed and
 * may be missing.
 */
#include "pages/songList/song_list_controller.h"

#include "components/song_deletion.h"
#include "components/song_operate_components.h"
#include "framework/registry.h"
#include "pages/home/home_controller.h"
#include "platform/download_cache.h"
#include "platform/logger.h"
#include "platform/settings.h"
#include "utils/db/collection_db_operator.h"
#include "utils/db/db_worker.h"
#include "utils/db/song_db_operator.h"
#include "utils/db_util.h"
#include "utils/play_util.h"
#include "utils/toast_util.h"

#include <QCoroFuture>
#include <QPointer>
#include <QtConcurrent>

namespace {
const Logger s_log("SongListController");

// The query, already in the shown order, on a worker thread with its own connection.
QFuture<WorkerResult<QList<Song>>> loadSongs(const QString &path, qint64 collectionId, const QString &searchText,
                                             qint64 sortType)
{
    return DbWorker::start(path, [collectionId, searchText, sortType](QSqlDatabase &db) {
        return SongDbOperator::getSongsOfCollectionFromDb(db, collectionId, searchText, int(sortType));
    });
}

QList<PlayUtil::Entry> entriesOf(const QList<Song> &songs)
{
    QList<PlayUtil::Entry> entries;
    entries.reserve(songs.size());
    for (const Song &song : songs)
        entries.append(song.toJson());
    return entries;
}
} // namespace

// Type 1 and any value outside 2 to 5 read as the random order, in line with onInit's fallback to
// 1.
QString SongListController::sortLabel(qint64 type)
{
    switch (type) {
    case 2:
        return QStringLiteral("添加时间排序(新-旧)");
    case 3:
        return QStringLiteral("添加时间排序(旧-新)");
    case 4:
        return QStringLiteral("按名称排序(A-Z)");
    case 5:
        return QStringLiteral("按名称排序(Z-A)");
    default:
        return QStringLiteral("随机排序");
    }
}

PlayUtil *SongListController::playUtil() const
{
    return framework::registry().find<PlayUtil>();
}

void SongListController::onInit()
{
    if (auto *home = framework::registry().find<HomeController>()) {
        m_collectionId = home->routeArguments.value(QStringLiteral("id")).toLongLong();
        // The arguments are taken out of the home controller, so the next reader does not find
        // this playlist's id again; a missing id gives 0.
        home->routeArguments.clear();
    }
    const qint64 stored = Settings::sortTypeOfSongList.get();
    // A stored value outside 1 to 5, such as 0 or 6, falls back to 1.
    sortType.set(stored >= 1 && stored <= 5 ? stored : 1);
    loadHeader();
    getData();
}

// Runs its queries on the calling thread. A missing first song or a missing player leaves
// coverPath as it was, and a song without a cached picture sets it empty; a database error keeps
// the values set before it.
void SongListController::loadHeader()
{
    try {
        const QVariantMap record = CollectionDbOperator::getCollectionByIdFromDb(m_collectionId);
        collectionName.set(record.value(QStringLiteral("collectionName")).toString());
        createDate.set(record.value(QStringLiteral("createTime")).toString().left(10));
        const std::optional<QString> first = CollectionDbOperator::getFirstSongIdOfCollection(m_collectionId);
        PlayUtil *player = playUtil();
        if (first && player && player->imgCacheManager())
            coverPath.set(player->imgCacheManager()->getFileFromCache(*first).value_or(QString()));
    } catch (const DbError &error) {
        s_log.severe(QStringLiteral("调用者发现异常：") + error.message());
        ToastUtil::showErrorMessage(error.message());
    }
}

QCoro::Task<> SongListController::getData()
{
    const std::optional<QString> path = DbUtil::workerPathOrShowError();
    if (!path)
        co_return;
    // Each load takes a number. Typing two letters quickly starts loads 1 and 2; when 1 resumes it
    // finds 2 and returns, leaving isLoading on for the load still running.
    const quint64 load = ++m_loadSerial;
    isLoading.set(true);
    QPointer<SongListController> self(this);
    auto loading = loadSongs(*path, m_collectionId, searchText(), sortType());
    auto loaded = co_await loading;
    // self is tested first: reading m_loadSerial in a deleted controller would be invalid.
    if (!self || load != m_loadSerial)
        co_return;
    isLoading.set(false);
    if (!loaded.ok()) {
        s_log.severe(QStringLiteral("调用者发现异常：") + loaded.error);
        ToastUtil::showErrorMessage(loaded.error);
        co_return;
    }
    m_songsOfCollection = std::move(loaded.value);
    songCount.set(QString::number(m_songsOfCollection.size()));
    Q_EMIT listChanged();
}

void SongListController::changeSortType(qint64 type)
{
    sortType.set(type);
    Settings::sortTypeOfSongList.set(type);
    getData();
}

// Closing empties the search text before reloading, so the unfiltered list returns; opening
// changes no filter and needs no load.
void SongListController::openAndCloseSearch()
{
    if (!isSearch()) {
        isSearch.set(true);
        return;
    }
    isSearch.set(false);
    searchText.set(QString());
    getData();
}

void SongListController::setSearchText(const QString &text)
{
    searchText.set(text);
    getData();
}

void SongListController::playAll()
{
    if (m_songsOfCollection.isEmpty()) {
        ToastUtil::showErrorMessage(QStringLiteral("歌单无歌曲"));
        return;
    }
    startQueue(0);
}

void SongListController::playIndex(int index)
{
    PlayUtil *player = playUtil();
    if (!player || index < 0 || index >= m_songsOfCollection.size())
        return;
    // Playing one search match keeps the queue: the match joins it after the current song.
    if (isSearch() && !searchText().isEmpty())
        player->playAfterCurrent(m_songsOfCollection.at(index).toJson());
    else
        startQueue(index);
}

// index must be valid; playAll and playIndex check it. The song starts at once, and the queue
// follows when it has been built.
QCoro::Task<> SongListController::startQueue(int index)
{
    PlayUtil *player = playUtil();
    if (!player)
        co_return;
    player->play(m_songsOfCollection.at(index));
    // A random order is already shuffled: shuffle mode would only shuffle it again.
    if (sortType() == 1 && player->playMode() == 3)
        player->playMode.set(1);
    // The queue of a long playlist is built off the UI thread and set unless a later choice came.
    const quint64 request = ++m_playRequest;
    QPointer<SongListController> self(this);
    // The worker gets its own copy of the list, so a reload or removal in the meantime cannot
    // shift the songs under index.
    QFuture<QList<PlayUtil::Entry>> building = QtConcurrent::run(entriesOf, m_songsOfCollection);
    const QList<PlayUtil::Entry> entries = co_await building;
    // The player is looked up again, as it may have gone during the wait.
    if (!self || request != m_playRequest || !(player = playUtil()))
        co_return;
    player->replaceQueue(entries, index);
}

// Static, so it touches no page state and needs no guarded pointer. Unlike startQueue it plays
// nothing before the queue is complete, and it uses the stored sort type rather than a page's.
QCoro::Task<> SongListController::playCollection(qint64 collectionId)
{
    const std::optional<QString> path = DbUtil::workerPathOrShowError();
    if (!path)
        co_return;
    const qint64 sortType = Settings::sortTypeOfSongList.get();
    auto loading = loadSongs(*path, collectionId, QString(), sortType);
    const auto loaded = co_await loading;
    PlayUtil *player = framework::registry().find<PlayUtil>();
    if (!loaded.ok()) {
        ToastUtil::showErrorMessage(loaded.error);
        co_return;
    }
    if (loaded.value.isEmpty()) {
        ToastUtil::showErrorMessage(QStringLiteral("歌单无歌曲"));
        co_return;
    }
    if (!player)
        co_return;
    if (sortType == 1 && player->playMode() == 3)
        player->playMode.set(1);
    QFuture<QList<PlayUtil::Entry>> building = QtConcurrent::run(entriesOf, loaded.value);
    const QList<PlayUtil::Entry> entries = co_await building;
    if ((player = framework::registry().find<PlayUtil>()))
        player->startNewQueue(entries, 0);
}

void SongListController::nextToPlay(int index)
{
    PlayUtil *player = playUtil();
    if (player && index >= 0 && index < m_songsOfCollection.size())
        player->queueNext(m_songsOfCollection.at(index).toJson());
}

// Changes the list in memory and not the database. It returns right after the removal, so a song
// listed twice loses one row, and an unknown id emits nothing.
void SongListController::removeSong(const QString &songId)
{
    for (qsizetype i = 0; i < m_songsOfCollection.size(); ++i) {
        if (m_songsOfCollection.at(i).songId == songId) {
            m_songsOfCollection.removeAt(i);
            songCount.set(QString::number(m_songsOfCollection.size()));
            Q_EMIT listChanged();
            return;
        }
    }
}

void songListBinding()
{
    SongDeletion::putWithRowMenu();
}
