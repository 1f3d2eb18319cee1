// The favourites playlist ("我喜欢的音乐") of CollectionOperateComponents: the like button and the
// panel that chooses which playlist it is.
#include "components/collection_operate_components.h"

#include "components/collection_tick_list.h"
#include "components/overlay_panel.h"
#include "platform/logger.h"
#include "utils/db/collection_db_operator.h"
#include "utils/db/song_collection_db_operator.h"
#include "utils/db_util.h"
#include "utils/toast_util.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {
const Logger s_log("CollectionOperateComponents");

QWidget *favouriteChoice(CollectionOperateComponents *collections)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 0);
    auto *title = new QLabel(QStringLiteral("设置[我喜欢的音乐]对应的歌单"), content);
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold; color: white;"));
    auto *note = new QLabel(
        QStringLiteral("请先设置[我喜欢的音乐]对应的歌单，鼠标右键点击喜欢按钮可重新修改该配置"), content);
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: #ccc;"));
    column->addWidget(title);
    column->addWidget(note);
    column->addWidget(new CollectionTickList(
                          collections,
                          {[collections](qint64 id) { return collections->pendingFavoriteCollectionId == id; },
                           [collections](qint64 id) { collections->togglePendingFavorite(id); }},
                          true, content),
                      1);
    return content;
}
} // namespace

void CollectionOperateComponents::showAddSongToFavoritenModal(QWidget *page, const Song &song)
{
    try {
        const std::optional<Collection> favourite = CollectionDbOperator::getFavoriteCollectionFromDb();
        if (!favourite || !favourite->id) {
            selectFavoriteCollectionModalOfPlayDetail(page);
            return;
        }
        const qint64 id = *favourite->id;
        if (SongCollectionDbOperator::judgeSongIsFavorite(song.songId, id)) {
            if (SongCollectionDbOperator::changeSongRelation(song, {}, {id}))
                s_log.fine(QStringLiteral("从数据库删除该歌曲"));
            removeFromShownPlaylist(id, song.songId);
        } else {
            SongCollectionDbOperator::changeSongRelation(song, {id}, {});
        }
    } catch (const DbError &error) {
        s_log.severe(QStringLiteral("调用者发现异常：") + error.message());
        ToastUtil::showErrorMessage(error.message());
        return;
    }
    afterMembershipChange();
}

void CollectionOperateComponents::selectFavoriteCollectionModalOfPlayDetail(QWidget *page)
{
    QPointer<CollectionOperateComponents> self(this);
    new OverlayPanel(page, favouriteChoice(this), [self] {
        if (self)
            self->addSongToFavoriteCollection();
    });
}

void CollectionOperateComponents::togglePendingFavorite(qint64 collectionId)
{
    if (pendingFavoriteCollectionId == collectionId)
        pendingFavoriteCollectionId.reset();
    else
        pendingFavoriteCollectionId = collectionId;
    Q_EMIT pendingFavoriteChanged();
}

void CollectionOperateComponents::addSongToFavoriteCollection()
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
    afterMembershipChange();
}
