#include "common/themes.h"

#include "common/contrast.h"

#include <QHash>

#include <cmath>

namespace {
// round() of the C library rounds half away from zero, as the swatch recipe needs.
int mixChannel(int channel, double ds)
{
    return channel + int(std::round((ds < 0 ? channel : 255 - channel) * ds));
}
} // namespace

MaterialColor createMaterialColor(const QColor &color)
{
    MaterialColor result;
    result.primary = color;
    QList<double> strengths{0.05};
    for (int i = 1; i < 10; ++i)
        strengths.append(0.1 * i);
    for (double s : strengths) {
        const double ds = 0.5 - s;
        const QColor shade(mixChannel(color.red(), ds), mixChannel(color.green(), ds), mixChannel(color.blue(), ds));
        result.swatch.insert(int(std::round(s * 1000)), shade);
    }
    return result;
}

ThemeData lightThemeData(const QColor &color)
{
    ThemeData theme;
    theme.primary = color;
    theme.primarySwatch = createMaterialColor(color);
    theme.textColor = QColor::fromRgba(0xff464646);
    theme.secondaryText = QColor::fromRgba(0xff636363);
    // A tenth of the colour over white: the swatch's lightest entry is still too dark under text.
    theme.cardTint = QColor(QColor::fromRgbF(float(0.9 + 0.1 * color.redF()), float(0.9 + 0.1 * color.greenF()),
                                             float(0.9 + 0.1 * color.blueF()))
                                .rgb());
    theme.accent = Contrast::darkenedUntil(color, {Qt::white, theme.cardTint}, Contrast::BodyText);
    return theme;
}

const QList<QString> &Themes::keys()
{
    static const QList<QString> keys{
        QStringLiteral("ff2c9678"), QStringLiteral("ff1a2933"), QStringLiteral("ff585eaa"), QStringLiteral("ff007d65"),
        QStringLiteral("ff2468a2"), QStringLiteral("ffa03939"), QStringLiteral("ffef4136"), QStringLiteral("ff694d9f"),
        QStringLiteral("ffea66a6"), QStringLiteral("fff05b72"), QStringLiteral("ff3e4145"), QStringLiteral("ff7d5886"),
        QStringLiteral("ff1d953f"), QStringLiteral("ff96582a"), QStringLiteral("ff973877"), QStringLiteral("ff226d78")};
    return keys;
}

std::optional<ThemeData> Themes::themMap(const QString &key)
{
    static QHash<QString, ThemeData> built;
    if (!keys().contains(key))
        return std::nullopt;
    auto it = built.find(key);
    if (it == built.end())
        it = built.insert(key, lightThemeData(QColor::fromRgba(key.toUInt(nullptr, 16))));
    return *it;
}

QString Themes::keyOf(const QColor &color)
{
    return QStringLiteral("%1").arg(color.rgba(), 8, 16, QLatin1Char('0'));
}
