#include "framework/ui/app_style.h"

#include "framework/ui/icons.h"
#include "framework/ui/theme_manager.h"

#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>

namespace {
constexpr int ScrollBarExtent = 10;
constexpr int ScrollBarSliderMin = 28;

// Text drawn light means the widget stands on a dark background.
bool onDark(const QStyleOption *option)
{
    return option->palette.color(QPalette::Text).lightnessF() > 0.6
        || option->palette.color(QPalette::WindowText).lightnessF() > 0.6;
}

void paintCheckBox(const QStyleOption *option, QPainter *painter)
{
    const bool dark = onDark(option);
    const bool ticked = option->state & QStyle::State_On;
    const bool enabled = option->state & QStyle::State_Enabled;
    const QColor accent = dark ? QColor(Qt::white) : ThemeManager::instance().primary();
    const QColor outline = !enabled ? QColor(0xbd, 0xbd, 0xbd) : dark ? QColor(255, 255, 255, 220) : QColor(0x63, 0x63, 0x63);
    const int side = std::min({option->rect.width(), option->rect.height(), 18});
    const QRectF box = QRectF(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, QSize(side, side), option->rect))
                           .adjusted(0.75, 0.75, -0.75, -0.75);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(ticked ? QPen(Qt::NoPen) : QPen(outline, 1.5));
    painter->setBrush(ticked ? QBrush(enabled ? accent : outline) : QBrush(Qt::NoBrush));
    painter->drawRoundedRect(box, 3, 3);
    if (ticked) {
        painter->setPen(dark ? QColor(0x1c, 0x1c, 0x20) : QColor(Qt::white));
        painter->setFont(Icons::font(int(side * 0.8)));
        painter->drawText(box, Qt::AlignCenter, Icons::check);
    }
    if (option->state & QStyle::State_HasFocus) {
        painter->setPen(QPen(accent, 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(box.adjusted(-2, -2, 2, 2), 4, 4);
    }
    painter->restore();
}

QRect sliderRect(const QStyleOptionSlider *bar)
{
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const QRect track = bar->rect;
    const int length = horizontal ? track.width() : track.height();
    const qint64 range = qint64(bar->maximum) - bar->minimum;
    int slider = range > 0 ? int(qint64(bar->pageStep) * length / (range + bar->pageStep)) : length;
    slider = std::clamp(slider, std::min(length, ScrollBarSliderMin), length);
    const int at = QStyle::sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition, length - slider,
                                                   bar->upsideDown);
    return horizontal ? QRect(track.x() + at, track.y(), slider, track.height())
                      : QRect(track.x(), track.y() + at, track.width(), slider);
}
} // namespace

AppStyle::AppStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
}

void AppStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                             const QWidget *widget) const
{
    if (element == PE_IndicatorCheckBox || element == PE_IndicatorItemViewItemCheck)
        return paintCheckBox(option, painter);
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void AppStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                  const QWidget *widget) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar)
        return QProxyStyle::drawComplexControl(control, option, painter, widget);
    const bool active = (bar->activeSubControls & SC_ScrollBarSlider) && (bar->state & (State_MouseOver | State_Sunken));
    // The thumb keeps 3:1 against the page (the least a control needs) and darkens under the mouse.
    const QColor thumb = onDark(bar) ? QColor(255, 255, 255, active ? 200 : 150) : QColor(0, 0, 0, active ? 150 : 115);
    const QRectF slider = QRectF(sliderRect(bar)).adjusted(2.5, 2.5, -2.5, -2.5);
    const qreal radius = std::min(slider.width(), slider.height()) / 2;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(thumb);
    painter->drawRoundedRect(slider, radius, radius);
    painter->restore();
}

QRect AppStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl subControl,
                               const QWidget *widget) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar)
        return QProxyStyle::subControlRect(control, option, subControl, widget);
    const QRect slider = sliderRect(bar);
    const bool horizontal = bar->orientation == Qt::Horizontal;
    switch (subControl) {
    case SC_ScrollBarSlider:
        return slider;
    case SC_ScrollBarGroove:
        return bar->rect;
    case SC_ScrollBarSubPage:
        return horizontal ? QRect(bar->rect.topLeft(), QPoint(slider.left() - 1, bar->rect.bottom()))
                          : QRect(bar->rect.topLeft(), QPoint(bar->rect.right(), slider.top() - 1));
    case SC_ScrollBarAddPage:
        return horizontal ? QRect(QPoint(slider.right() + 1, bar->rect.top()), bar->rect.bottomRight())
                          : QRect(QPoint(bar->rect.left(), slider.bottom() + 1), bar->rect.bottomRight());
    default:
        return {}; // no arrow buttons, no first and last buttons
    }
}

int AppStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    switch (metric) {
    case PM_ScrollBarExtent:
        return ScrollBarExtent;
    case PM_ScrollBarSliderMin:
        return ScrollBarSliderMin;
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
        return 18;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}
