/*
 * Works out the window's rectangle from a saved one and the list of screens, by arithmetic on its
 * arguments alone. onScreen() decides whether the saved place can stay, and otherwise has
 * defaultPlace() make one.
 */
#include "components/desktop_lyric/desktop_lyric_placement.h"

#include <algorithm>

namespace {
constexpr int DefaultWidth = 900;
constexpr int DefaultHeight = 150;
constexpr int BottomGap = 80;
} // namespace

QRect DesktopLyricPlacement::defaultPlace(const QRect &screen, QSize size)
{
    if (!size.isValid() || size.isEmpty())
        size = QSize(DefaultWidth, DefaultHeight);
    size = size.boundedTo(screen.size());
    const int x = screen.x() + (screen.width() - size.width()) / 2;
    // On a 1920 × 1040 area at the origin, 900 × 150 goes to x 510, y 810. An area too short for
    // the gap puts the window at its top.
    const int y = std::max(screen.y(), screen.bottom() + 1 - size.height() - BottomGap);
    return QRect(QPoint(x, y), size);
}

QRect DesktopLyricPlacement::onScreen(const QRect &saved, const QList<QRect> &screens)
{
    if (screens.isEmpty())
        return saved.isValid() ? saved : QRect(0, 0, DefaultWidth, DefaultHeight);
    if (!saved.isValid())
        return defaultPlace(screens.first());
    const bool shown = std::any_of(
        screens.cbegin(), screens.cend(), [&saved](const QRect &screen) { return screen.contains(saved.center()); });
    return shown ? saved : defaultPlace(screens.first(), saved.size());
}
