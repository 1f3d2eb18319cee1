#pragma once

#include <QList>
#include <QRect>

// Where the desktop lyric window goes: its remembered place while that is on one of the screens,
// else along the bottom of the first (primary) screen, at its remembered size when that fits.
namespace DesktopLyricPlacement {

QRect defaultPlace(const QRect &screen, QSize size = {});
// `screens`: the available areas, the primary first. A place counts as on screen when its
// centre is.
QRect onScreen(const QRect &saved, const QList<QRect> &screens);

} // namespace DesktopLyricPlacement
