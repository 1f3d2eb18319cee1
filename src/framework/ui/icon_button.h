#pragma once

#include <QToolButton>

class QLabel;

// A button that shows one glyph of the icon font. Screen readers hear its Chinese name ("播放",
// "下一首", "关闭"…), which is also its tooltip, never the glyph (a private-use character).
// Every icon-only button is made with this class.
class IconButton : public QToolButton
{
    Q_OBJECT
public:
    IconButton(const QString &glyph, const QString &name, int pixelSize, QWidget *parent);

    // Changes what the button shows and says together (play ↔ pause, the play modes).
    void setGlyph(const QString &glyph, const QString &name);
};

// A glyph shown beside text as a picture: readers skip it, or hear `name` when one is given.
QLabel *glyphPicture(const QString &glyph, int pixelSize, const QColor &color, QWidget *parent,
                     const QString &name = {});
// The same in the theme's primary colour, drawn again whenever the theme changes.
QLabel *themedGlyphPicture(const QString &glyph, int pixelSize, QWidget *parent, const QString &name = {});
