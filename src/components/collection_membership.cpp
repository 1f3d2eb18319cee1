/*
 * Holds two id lists for the open add-to-playlist sheet, the memberships it started with and the
 * current ticks, and turns them into database writes when it closes. For one song, getSongRelation
 * loads both lists on a worker thread, toggleTicked edits the ticks and submitRelation writes the
 * difference in the calling thread. For a library page's selection, getBatchSongRelation empties
 * the state and submitRelationBatch only adds, in a worker. Both kinds share the same fields, so
 * the matching one of these two starting calls has to run at each opening.
 */
#include "components/collection_membership.h"

#include "components/collection_operate_components.h"
#include "framework/registry.h"
#include "pages/allSong/all_song_controller.h"
#include "platform/console.h"
#include "platform/logger.h"
#include "utils/db/db_worker.h"
#include "utils/db/song_collection_db_operator.h"
#include "utils/db/song_db_operator.h"
#include "utils/db_util.h"
#include "utils/song_sort_key.h"
#include "utils/toast_util.h"

#include <QCoroFuture>
#include <QPointer>

#include <algorithm>

namespace {
const Logger s_log("CollectionOperateComponents");

QString idsText(const QList<qint64> &ids)
{
    QStringList texts;
    for (const qint64 id : ids)
        texts.append(QString::number(id));
    return QStringLiteral("[") + texts.join(QStringLiteral(", ")) + QStringLiteral("]");
}
} // namespace

CollectionMembership::CollectionMembership(CollectionOperateComponents *collections)
    : QObject(collections)
    , m_collections(collections)
{
    m_relationLoads.setMaxThreadCount(1);
}

void CollectionMembership::toggleTicked(qint64 collectionId)
{
    // removeOne returns false for an id that is not ticked, so one call both tests and unticks.
    // From [3, 5], two taps on 3 give [5] and then [5, 3]: the list is in tap order, which is why
    // submitRelation sorts before it compares.
    if (!m_tickedCollectionIds.removeOne(collectionId))
        m_tickedCollectionIds.append(collectionId);
    Q_EMIT relationChanged();
}

void CollectionMembership::getSongRelation(const QString &songId)
{
    // Set before the load starts, because the answer is compared with it: when B is opened while A
    // is loading, A's answer is dropped and the sheet stays in its loading state until B's
    // arrives.
    m_relationSongId = songId;
    m_isRelationLoading = true;
    m_relationLoadError.clear();
    Q_EMIT relationChanged();
    const std::optional<QString> path = DbUtil::workerPathOrShowError();
    if (!path) {
        m_isRelationLoading = false;
        m_relationLoadError = QStringLiteral("无法读取音乐库");
        Q_EMIT relationChanged();
        return;
    }
    QPointer<CollectionMembership> self(this);
    const auto load = [songId](QSqlDatabase &db) { return SongDbOperator::getSongRelationCollectionFromDb(db, songId); };
    DbWorker::start(*path, load, &m_relationLoads)
        .then(this, [self, songId](const WorkerResult<QList<qint64>> &answer) {
            if (!self || songId != self->m_relationSongId)
                return;
            if (!answer.ok()) {
                s_log.severe(QStringLiteral("调用者发现异常：") + answer.error);
                self->m_isRelationLoading = false;
                self->m_relationLoadError = answer.error;
                Q_EMIT self->relationChanged();
                return;
            }
            self->applySongRelation(songId, answer.value);
        });
}

void CollectionMembership::retryRelation()
{
    if (!m_relationSongId.isEmpty())
        getSongRelation(m_relationSongId);
}

void CollectionMembership::applySongRelation(const QString &songId, const QList<qint64> &collectionIds)
{
    // A slow answer for a song the sheet is no longer open for must not tick this sheet's boxes.
    if (songId != m_relationSongId)
        return;
    m_initialCollectionIds = collectionIds;
    m_tickedCollectionIds = collectionIds;
    m_isRelationLoading = false;
    Q_EMIT relationChanged();
}

void CollectionMembership::submitRelation(const Song &song)
{
    // Closed before its memberships arrived (or they failed to load): there is nothing the user
    // could have changed.
    if (m_isRelationLoading || !m_relationLoadError.isEmpty() || song.songId != m_relationSongId)
        return;
    QList<qint64> initial = m_initialCollectionIds;
    QList<qint64> ticked = m_tickedCollectionIds;
    std::sort(initial.begin(), initial.end());
    std::sort(ticked.begin(), ticked.end());
    if (initial == ticked)
        return;
    QList<qint64> added;
    QList<qint64> removed;
    // set_difference needs both ranges sorted. With initial [2, 5] and ticked [5, 9], added
    // becomes [9] and removed [2]; 5 is in both and is left alone.
    std::set_difference(ticked.begin(), ticked.end(), initial.begin(), initial.end(), std::back_inserter(added));
    std::set_difference(initial.begin(), initial.end(), ticked.begin(), ticked.end(), std::back_inserter(removed));
    try {
        if (SongCollectionDbOperator::changeSongRelation(song, added, removed))
            s_log.fine(QStringLiteral("从数据库删除该歌曲"));
    } catch (const DbError &error) {
        s_log.severe(QStringLiteral("调用者发现异常：") + error.message());
        ToastUtil::showErrorMessage(error.message());
        return;
    }
    // The sheet reopened now starts from what was written.
    m_initialCollectionIds = m_tickedCollectionIds;
    for (const qint64 id : removed)
        CollectionOperateComponents::removeFromShownPlaylist(id, song.songId);
    m_collections->afterMembershipChange();
    ToastUtil::showSuccessMessage(QStringLiteral("操作成功"));
}

void CollectionMembership::getBatchSongRelation()
{
    // With the song id emptied, the answer of a single-song load still under way no longer matches
    // and cannot tick boxes in the batch sheet; retryRelation has nothing to load either.
    m_relationSongId.clear();
    m_relationLoadError.clear();
    m_initialCollectionIds.clear();
    m_tickedCollectionIds.clear();
    m_isRelationLoading = false;
    Q_EMIT relationChanged();
}

QCoro::Task<> CollectionMembership::submitRelationBatch(QString pageTag)
{
    if (m_isRelationLoading)
        co_return;
    QList<qint64> ticked = m_tickedCollectionIds;
    std::sort(ticked.begin(), ticked.end());
    Console::print(QStringLiteral("新数组：") + idsText(ticked));
    Console::print(QStringLiteral("旧数组：") + idsText(m_initialCollectionIds));
    auto *library = framework::registry().find<AllSongController>(pageTag);
    if (ticked.isEmpty() || !library)
        co_return;
    const std::optional<QString> path = DbUtil::workerPathOrShowError();
    if (!path)
        co_return;
    // The owner and the page can both be destroyed while the coroutine is suspended, so after the
    // await it uses these guarded pointers and its own locals, not `this`.
    QPointer<CollectionOperateComponents> collections(m_collections);
    QPointer<AllSongController> page(library);
    // The selection is copied here, before the worker starts, so later changes on the page do not
    // alter what is added.
    const auto add = [selected = library->selectedSongs(), ticked](QSqlDatabase &db) {
        return SongCollectionDbOperator::addSongsToCollections(db, selected, ticked);
    };
    auto adding = DbWorker::start(*path, add);
    const auto added = co_await adding;
    if (!added.ok()) {
        s_log.severe(QStringLiteral("调用者发现异常：") + added.error);
        ToastUtil::showErrorMessage(added.error);
        co_return;
    }
    // The new songs' sort keys are stored after the batch, in the background.
    if (added.value)
        SongSortKey::fillMissingInBackground(*path);
    // Reached only after a successful write; after a failure the page stays in batch mode.
    if (page)
        page->setBatchMode(false);
    if (collections)
        collections->afterMembershipChange();
    ToastUtil::showSuccessMessage(QStringLiteral("添加完成"));
}
