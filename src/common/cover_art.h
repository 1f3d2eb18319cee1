#pragma once

#include <QImage>
#include <QString>

// A cover picture made ready for the detail page, off the UI thread: the cover itself decoded at
// no more than the size it is shown at, and the blurred backdrop. Both are null when the file
// is no readable picture.
struct CoverArt
{
    QImage cover;
    QImage backdrop;

    // Decodes the picture at `path` (at most `coverSide` pixels on its longer side) and blurs it.
    static CoverArt prepare(const QString &path, int coverSide);
    // A strong blur (radius `radius` when the picture covers the window's start width) over a faint dark veil, returned
    // at a reduced size that the page scales up: a blur that wide loses nothing by it. Three
    // passes of a separable box blur on the reduced picture approximate a Gaussian.
    static QImage blurredBackdrop(const QImage &picture, int radius);
};
