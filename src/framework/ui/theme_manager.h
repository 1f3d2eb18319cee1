#pragma once

#include "common/themes.h"

#include <QObject>

// The theme in use. Applying a theme recolours the whole application at once: the palette
// changes, the theme's colours in every widget's style sheet are swapped for the new theme's,
// and every widget repaints, so widgets painting with primary() follow too.
class ThemeManager : public QObject
{
    Q_OBJECT
public:
    static ThemeManager &instance();

    const ThemeData &theme() const { return m_theme; }
    // The primary colour as the program shows it (text, icons, fills under white text): the
    // theme's accent, which reads at the contrast body text needs.
    QColor primary() const { return m_theme.accent; }
    // The application's default look when the key is outside the palette.
    void apply(const QString &key);
    void apply(const ThemeData &theme);

Q_SIGNALS:
    void themeChanged();

private:
    ThemeData m_theme = lightThemeData(QColor::fromRgba(0xff585eaa));
};
