/*
 * Fills a rectangle with a pale theme tile and centres an icon-font glyph on it, its colour worked
 * out against the tile just chosen.
 */
#include "components/cover_placeholder.h"

#include "common/contrast.h"
#include "framework/ui/icons.h"
#include "framework/ui/theme_manager.h"

#include <QPainter>

void paintCoverPlaceholder(QPainter &painter, const QRect &rect, const QString &glyph, int glyphPixels)
{
    const ThemeData &theme = ThemeManager::instance().theme();
    // A swatch without shade 100 falls back to a lightened primary colour.
    const QColor tile = theme.primarySwatch.swatch.value(100, theme.primary.lighter(170));
    painter.fillRect(rect, tile);
    painter.setPen(Contrast::darkenedUntil(theme.primary, {tile}, Contrast::Icon));
    painter.setFont(Icons::font(glyphPixels));
    painter.drawText(rect, Qt::AlignCenter, glyph);
}
