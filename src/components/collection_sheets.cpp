/*
 * Builds the sheets and panels for choosing playlists and ties their closing to a write. For
 * memberships, the ticks are first prepared in CollectionMembership, then a sheet opens on them,
 * and the callback run on closing submits them. The side sheets share toggleRelationSheet, while
 * the play detail panel and the favourites choice are opened directly as an OverlayPanel. The
 * closing callbacks hold a QPointer and copies, because they run after the opening call has
 * returned.
 */
#include "components/collection_sheets.h"

#include "components/collection_dialogs.h"
#include "components/collection_favourite.h"
#include "components/collection_membership.h"
#include "components/collection_operate_components.h"
#include "components/collection_tick_list.h"
#include "components/overlay_panel.h"
#include "components/song_relation_collection.h"
#include "framework/registry.h"
#include "framework/ui/side_sheet_host.h"
#include "pages/home/home_controller.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <functional>

namespace CollectionSheets {

namespace {
// An add-to-playlist sheet whose "新建歌单" creates a playlist the way the sidebar does.
SongRelationCollection *relationSheet(CollectionOperateComponents *collections, const QString &songName)
{
    auto *sheet = new SongRelationCollection(collections, songName);
    // The sheet is also the context object, so the connection ends with it. The home controller is
    // looked up at the click; without one, or when checkDriveLogin returns false, no dialog
    // appears.
    QObject::connect(sheet, &SongRelationCollection::createRequested, sheet, [sheet] {
        auto *home = framework::registry().find<HomeController>();
        if (home && home->checkDriveLogin())
            CollectionDialogs::showCreate(sheet, [home](const QString &name) { return home->addCollectionSubmit(name); });
    });
    return sheet;
}

// The button that opens the add-to-playlist sheet closes it when it is on top. Otherwise `prepare`
// sets up the ticks, the sheet opens, and `submit` runs when it closes.
void toggleRelationSheet(CollectionOperateComponents *collections, QWidget *context, const QString &songName,
                         const std::function<void()> &prepare, std::function<void()> submit)
{
    // Without a host `prepare` is not run either, so no memberships are loaded for a sheet that
    // cannot open.
    SideSheetHost *host = SideSheetHost::of(context);
    if (!host)
        return;
    if (host->topKind() == RelationSheetKind) {
        // This branch must not run `prepare`: it would reset the loading state or the ticks that
        // the closing sheet's submit still needs.
        host->close();
        return;
    }
    // Runs before the sheet is built, so the new sheet finds the loading state or the cleared
    // ticks, not the previous song's boxes.
    prepare();
    host->open(relationSheet(collections, songName), RelationSheetKind, std::move(submit));
    if (auto *home = framework::registry().find<HomeController>())
        home->openSideSheetKind = RelationSheetKind;
}

QWidget *favouriteChoice(CollectionOperateComponents *collections)
{
    CollectionFavourite *favourite = collections->favourite();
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
    // No loading, error or retry rule is given, as the pending choice is already in memory.
    auto *list = new CollectionTickList(
        collections,
        {[favourite](qint64 id) { return favourite->pendingFavoriteCollectionId == id; },
         [favourite](qint64 id) { favourite->togglePendingFavorite(id); }},
        true, content);
    // The list does not redraw a tapped row itself. The tap changes the pending id, and this
    // signal redraws all rows, so that choosing 7 also unticks 5.
    QObject::connect(favourite, &CollectionFavourite::pendingFavoriteChanged, list, &CollectionTickList::refresh);
    column->addWidget(list, 1);
    return content;
}
} // namespace

void showSongRelation(CollectionOperateComponents *collections, QWidget *context, const Song &song)
{
    QPointer<CollectionMembership> membership(collections->membership());
    // The first callback may hold `song` by reference because it runs before this call returns;
    // the second runs on closing and keeps a copy.
    toggleRelationSheet(
        collections, context, song.songName, [membership, &song] { membership->getSongRelation(song.songId); },
        [membership, song] {
            if (membership)
                membership->submitRelation(song);
        });
}

void showSongRelationOfPlayDetail(CollectionOperateComponents *collections, QWidget *page, const Song &song)
{
    QPointer<CollectionMembership> membership(collections->membership());
    membership->getSongRelation(song.songId);
    new OverlayPanel(page, new SongRelationCollection(collections, song.songName, true), [membership, song] {
        if (membership)
            membership->submitRelation(song);
    });
}

void showBatchSongRelation(CollectionOperateComponents *collections, QWidget *context, const QString &pageTag)
{
    QPointer<CollectionMembership> membership(collections->membership());
    toggleRelationSheet(
        collections, context, QString(), [membership] { membership->getBatchSongRelation(); },
        [membership, pageTag] {
            if (membership)
                membership->submitRelationBatch(pageTag);
        });
}

void showAddSongToFavourites(CollectionOperateComponents *collections, QWidget *page, const Song &song)
{
    // False means no favourites playlist is set. The panel is not given the song, so closing it
    // stores the playlist choice only.
    if (!collections->favourite()->toggleSong(song))
        selectFavouriteCollection(collections, page);
}

void selectFavouriteCollection(CollectionOperateComponents *collections, QWidget *page)
{
    QPointer<CollectionFavourite> favourite(collections->favourite());
    new OverlayPanel(page, favouriteChoice(collections), [favourite] {
        if (favourite)
            favourite->addSongToFavoriteCollection();
    });
}

} // namespace CollectionSheets
