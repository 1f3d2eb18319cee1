#pragma once

#include <QPixmap>
#include <QString>

// The program's own SVG pictures, rendered straight by Qt SVG: going through QIcon would load
// and scan the icon-engine plugins first, which costs the start-up tens of milliseconds.
namespace Pictures {
// The colours the themed pictures (logos, backdrops) are drawn in: the default theme's, a lighter
// and a darker shade of it.
inline constexpr char DrawnIn[] = "#585eaa";
inline constexpr char DrawnInLight[] = "#7b80d4";
inline constexpr char DrawnInDark[] = "#3c4080";

QPixmap svg(const QString &resource, QSize size);
// The SVG text of a picture in the colours of the theme in use instead of the ones it is drawn in.
QByteArray themed(const QString &resource);
QPixmap themedSvg(const QString &resource, QSize size);
}
