#include "common/contrast.h"

#include <algorithm>
#include <cmath>

namespace {
double linear(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &color)
{
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

QColor over(const QColor &foreground, const QColor &background)
{
    const double a = foreground.alphaF();
    const auto mix = [a](double f, double b) { return f * a + b * (1 - a); };
    return QColor::fromRgbF(float(mix(foreground.redF(), background.redF())),
                            float(mix(foreground.greenF(), background.greenF())),
                            float(mix(foreground.blueF(), background.blueF())));
}
} // namespace

namespace Contrast {

double ratio(const QColor &foreground, const QColor &background)
{
    const double a = luminance(over(foreground, background));
    const double b = luminance(background);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor darkenedUntil(const QColor &color, const QList<QColor> &backgrounds, double target)
{
    const auto reaches = [&](const QColor &candidate) {
        return std::all_of(backgrounds.cbegin(), backgrounds.cend(),
                           [&](const QColor &background) { return ratio(candidate, background) >= target; });
    };
    QColor shade = color;
    // Steps of 2 % towards black keep the hue and stop at the lightest shade that reads.
    for (int step = 1; step <= 50 && !reaches(shade); ++step) {
        const double keep = 1.0 - 0.02 * step;
        shade = QColor::fromRgbF(float(color.redF() * keep), float(color.greenF() * keep), float(color.blueF() * keep));
    }
    return QColor(shade.rgb()); // 8 bits a channel, as painted and as named in style sheets
}

} // namespace Contrast
