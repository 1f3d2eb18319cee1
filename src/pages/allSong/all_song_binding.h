#pragma once

// The binding of "/allSong": the ids of the songs in playlists, for the in-no-playlist marks, and
// the song row menu with its deletion.
void allSongBinding();
