/*
 * Turns a stored look into the colours to paint with, and makes changed copies of it for the
 * controls. The stepping methods leave the object they are called on as it was, so callers must
 * pass the result on. fromJson() starts from a default style and overwrites only what it can read.
 */
#include "components/desktop_lyric/desktop_lyric_style.h"

#include "common/themes.h"

#include <algorithm>

QColor DesktopLyricStyle::played() const
{
    if (colour == Custom)
        return customPlayed;
    // The theme's hue at full brightness and a strong saturation: it stands apart from the white
    // of the unsung part, and the outline makes it read on any background.
    const std::optional<ThemeData> theme = Themes::themMap(colour);
    if (!theme)
        return customPlayed;
    const QColor primary = theme->primary.toHsv();
    // A grey has hue -1, which is raised to 0 to be a valid hue. A saturation of 0.3 gives 0.55
    // and is lifted to 0.6; 0.9 gives 1.15 and is cut to 1.
    return QColor::fromHsvF(std::max<float>(0, primary.hueF()),
                            std::clamp<float>(primary.saturationF() + 0.25f, 0.6f, 1.0f), 1.0f)
        .toRgb();
}

QColor DesktopLyricStyle::unplayed() const
{
    return colour == Custom ? customUnplayed : QColor(Qt::white);
}

DesktopLyricStyle DesktopLyricStyle::withNextColour() const
{
    DesktopLyricStyle next = *this;
    const QList<QString> &keys = Themes::keys();
    const qsizetype at = keys.indexOf(colour);
    // The last theme is followed by Custom. A colour not among the keys goes to the first theme,
    // which closes the circle.
    next.colour = at < 0 ? keys.first() : at + 1 < keys.size() ? keys.at(at + 1) : Custom;
    return next;
}

DesktopLyricStyle DesktopLyricStyle::withSizeStep(int step) const
{
    DesktopLyricStyle next = *this;
    next.size = std::clamp(size + step, MinSize, MaxSize);
    return next;
}

QJsonObject DesktopLyricStyle::toJson() const
{
    // name() writes the colours as #rrggbb, so an alpha value is not kept.
    return { { "size", size }, { "colour", colour }, { "played", customPlayed.name() },
        { "unplayed", customUnplayed.name() }, { "twoLines", twoLines } };
}

DesktopLyricStyle DesktopLyricStyle::fromJson(const QJsonObject &json)
{
    DesktopLyricStyle style;
    style.size = std::clamp(json.value("size").toInt(style.size), MinSize, MaxSize);
    const QString colour = json.value("colour").toString();
    // A key that no theme answers to is dropped here, leaving the default colour.
    if (colour == Custom || Themes::themMap(colour))
        style.colour = colour;
    for (auto [field, name] :
        { std::pair { &style.customPlayed, "played" }, std::pair { &style.customUnplayed, "unplayed" } }) {
        const QColor stored = QColor::fromString(json.value(QLatin1String(name)).toString());
        if (stored.isValid())
            *field = stored;
    }
    style.twoLines = json.value("twoLines").toBool(style.twoLines);
    return style;
}
