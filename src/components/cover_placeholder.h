#pragma once

#include <QRect>
#include <QString>

class QPainter;

// What stands for a song's cover while it has none: a tile of the theme's light shade with a
// glyph of the theme's colour, dark enough to stand out of the tile as an icon must.
void paintCoverPlaceholder(QPainter &painter, const QRect &rect, const QString &glyph, int glyphPixels);
