#include "pages/allSong/all_song_binding.h"

#include "components/song_deletion.h"
#include "framework/registry.h"
#include "pages/allSong/added_song_controller.h"

void allSongBinding()
{
    framework::registry().put(new AddedSongController);
    framework::registry().lazyPut<SongDeletion>([] { return new SongDeletion; });
}
