#pragma once

#include "models/song.h"

class CollectionOperateComponents;
class QWidget;

// The sheets and panels that change memberships: the add-to-playlist side sheet for one song or a
// library page's selection, its dark panel on the play detail page, and the favourites choice.
namespace CollectionSheets {

// The side-sheet kind of the add-to-playlist sheets.
constexpr int RelationSheetKind = 2;

// Opens the add-to-playlist side sheet for `song` in the home window's sheet host, or closes it
// when it is the top sheet already; closing applies the difference.
void showSongRelation(CollectionOperateComponents *collections, QWidget *context, const Song &song);
// The same choice as an overlay panel over `page` (the play detail page).
void showSongRelationOfPlayDetail(CollectionOperateComponents *collections, QWidget *page, const Song &song);
// The batch sheet for the selection of the library page registered under `pageTag`.
void showBatchSongRelation(CollectionOperateComponents *collections, QWidget *context, const QString &pageTag);

// The like button: toggles `song` in the favourites playlist, or asks which playlist that is.
void showAddSongToFavourites(CollectionOperateComponents *collections, QWidget *page, const Song &song);
// The favourites choice panel over `page`; closing it stores the pending choice.
void selectFavouriteCollection(CollectionOperateComponents *collections, QWidget *page);

} // namespace CollectionSheets
