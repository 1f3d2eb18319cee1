#pragma once

// The binding of "/allSong": the ids of the songs in playlists, for the in-no-playlist marks, and
// the song deletion its row menu offers.
void allSongBinding();
