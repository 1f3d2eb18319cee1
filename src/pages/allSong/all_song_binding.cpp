#include "pages/allSong/all_song_binding.h"

#include "components/collection_operate_components.h"
#include "components/song_operate_components.h"
#include "framework/registry.h"
#include "pages/allSong/added_song_controller.h"

void allSongBinding()
{
    AddedSongController *added = framework::registry().put(new AddedSongController);
    if (auto *collections = framework::registry().find<CollectionOperateComponents>())
        QObject::connect(collections, &CollectionOperateComponents::membershipsChanged, added,
                         &AddedSongController::onInit);
    framework::registry().lazyPut<SongOperateComponent>([] { return new SongOperateComponent; });
}
