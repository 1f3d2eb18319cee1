/*
 * Switches a song in or out of the favourites playlist and changes which playlist that is. The
 * database calls run in the calling thread and throw DbError, which is logged and shown as a
 * toast; after a completed toggle or a stored choice the owner reloads its list and updates the
 * like button. The pending choice stays in memory until addSongToFavoriteCollection writes it.
 */
#include "components/collection_favourite.h"

#include "components/collection_operate_components.h"
#include "platform/logger.h"
#include "utils/db/collection_db_operator.h"
#include "utils/db/song_collection_db_operator.h"
#include "utils/db_util.h"
#include "utils/toast_util.h"

namespace {
const Logger s_log("CollectionOperateComponents");
}

CollectionFavourite::CollectionFavourite(CollectionOperateComponents *collections)
    : QObject(collections)
    , m_collections(collections)
{
}

bool CollectionFavourite::toggleSong(const Song &song)
{
    try {
        const std::optional<Collection> favourite = CollectionDbOperator::getFavoriteCollectionFromDb();
        if (!favourite || !favourite->id)
            return false;
        const qint64 id = *favourite->id;
        if (SongCollectionDbOperator::judgeSongIsFavorite(song.songId, id)) {
            if (SongCollectionDbOperator::changeSongRelation(song, {}, {id}))
                s_log.fine(QStringLiteral("从数据库删除该歌曲"));
            CollectionOperateComponents::removeFromShownPlaylist(id, song.songId);
        } else {
            SongCollectionDbOperator::changeSongRelation(song, {id}, {});
        }
    } catch (const DbError &error) {
        s_log.severe(QStringLiteral("调用者发现异常：") + error.message());
        ToastUtil::showErrorMessage(error.message());
        // True although the write failed: false would make the caller open the choice panel on top
        // of the error message.
        return true;
    }
    m_collections->afterMembershipChange();
    return true;
}

void CollectionFavourite::togglePendingFavorite(qint64 collectionId)
{
    // With 5 pending, a tap on 7 leaves 7; a second tap on 7 leaves nothing pending.
    if (pendingFavoriteCollectionId == collectionId)
        pendingFavoriteCollectionId.reset();
    else
        pendingFavoriteCollectionId = collectionId;
    Q_EMIT pendingFavoriteChanged();
}

void CollectionFavourite::addSongToFavoriteCollection()
{
    if (!pendingFavoriteCollectionId)
        return;
    try {
        CollectionDbOperator::setFavoriteCollection(*pendingFavoriteCollectionId);
    } catch (const DbError &error) {
        s_log.severe(QStringLiteral("调用者发现异常：") + error.message());
        ToastUtil::showErrorMessage(error.message());
        return;
    }
    m_collections->afterMembershipChange();
}
