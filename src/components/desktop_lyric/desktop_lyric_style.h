#pragma once

#include <QColor>
#include <QJsonObject>
#include <QString>

// How the desktop lyric window draws: the text size, the colours of the sung and the unsung part
// (a theme's colour, or a custom pair) and whether a second line shows.
struct DesktopLyricStyle
{
    static constexpr int MinSize = 16;
    static constexpr int MaxSize = 72;
    static inline const QString Custom = QStringLiteral("custom");

    int size = 36;
    // A theme key (Themes::keys()) or Custom.
    QString colour = QStringLiteral("ff585eaa");
    QColor customPlayed = QColor(0xff, 0xd5, 0x4f);
    QColor customUnplayed = Qt::white;
    bool twoLines = true;

    QColor played() const;
    QColor unplayed() const;
    // The colour after this one: the themes in palette order, then the custom pair.
    DesktopLyricStyle withNextColour() const;
    // The size moved by `step`, kept within MinSize … MaxSize.
    DesktopLyricStyle withSizeStep(int step) const;

    QJsonObject toJson() const;
    // Missing or malformed fields take their defaults.
    static DesktopLyricStyle fromJson(const QJsonObject &json);

    bool operator==(const DesktopLyricStyle&) const = default;
};
