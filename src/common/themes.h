#pragma once

#include <QColor>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// A ten-step swatch of one colour: entries 50, 100, 200 … 900, lighter below 500, darker above.
struct MaterialColor
{
    QColor primary;
    QMap<int, QColor> swatch;
};

// The look derived from one main colour; every theme is light. Pages are white, cards are
// tinted with the colour; every text colour reads on both at the contrast the accessibility
// guidelines ask of body text.
struct ThemeData
{
    QColor primary;
    MaterialColor primarySwatch;
    // The primary colour as text, icons and fills show it: the colour itself where it reads on a
    // page and under white text, else the nearest darker shade that does.
    QColor accent;
    QColor textColor;      // body text and default icons
    QColor secondaryText;  // notes, counts, second lines
    QColor cardTint;       // the background of cards and tinted rows
    int bodyTextPixelSize = 15;
    int appBarIconSize = 20;
    int appBarTitlePixelSize = 15;
};

MaterialColor createMaterialColor(const QColor &color);
ThemeData lightThemeData(const QColor &color);

// The sixteen themes, keyed by the colour's ARGB value as 8 lower-case hex digits.
class Themes
{
public:
    static inline const QString defaultKey = QStringLiteral("ff585eaa");

    // The keys in palette order.
    static const QList<QString> &keys();
    // The theme of a key, built once at first use; nothing for a key outside the palette.
    static std::optional<ThemeData> themMap(const QString &key);
    static QString keyOf(const QColor &color);
};
