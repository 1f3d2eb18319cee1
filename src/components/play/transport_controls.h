#pragma once

class IconButton;
class PlayUtil;
class QStackedWidget;

// The transport buttons over PlayUtil: the play-mode glyph (list repeat, repeat one, shuffle)
// and one step of its cycle per press, previous and next, the play/pause circle with its
// accessible name, and the loading animation in place of it while the song buffers.
namespace TransportControls {
struct Buttons
{
    IconButton *mode;
    IconButton *previous;
    IconButton *play;
    QStackedWidget *playSlot; // page 0 the play button, page 1 the loading animation
    IconButton *next;
};

// `modeSize` and `shuffleSize` are the glyph sizes of the repeat modes and of shuffle.
void bind(PlayUtil *playUtil, const Buttons &buttons, int modeSize, int shuffleSize);
} // namespace TransportControls
