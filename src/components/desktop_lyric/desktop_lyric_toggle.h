#pragma once

#include <QPushButton>

class DesktopLyricController;

// The switch of the desktop lyric window on the play bar ("词") and the detail page: checked
// while the window shows. Pressing it shows or hides the window; where the window cannot be, the
// controller says why and the switch stays off.
class DesktopLyricToggle : public QPushButton
{
    Q_OBJECT
public:
    // `text`: what the switch shows (a word, or a glyph with the icon font set by the caller).
    DesktopLyricToggle(const QString &text, QWidget *parent);
};
