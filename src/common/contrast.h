#pragma once

#include <QColor>
#include <QList>

// Contrast between colours as the web's accessibility guidelines measure it: 1 (none) to 21
// (black on white). Body text needs 4.5 (large text and icons 3).
namespace Contrast {
inline constexpr double BodyText = 4.5;
inline constexpr double Icon = 3;

// The ratio of `foreground` (blended over `background` when translucent) to `background`.
double ratio(const QColor &foreground, const QColor &background);
// `color`, or the nearest shade of it towards black that reaches `target` against every one of
// `backgrounds`.
QColor darkenedUntil(const QColor &color, const QList<QColor> &backgrounds, double target);
} // namespace Contrast
