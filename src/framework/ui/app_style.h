#pragma once

#include <QProxyStyle>

// The program's look where the platform style would differ from it:
// - check boxes, in lists and beside labels, show their state at a glance: an outlined box when
//   unticked, a filled one with a tick when ticked, in the theme's accent on light backgrounds
//   and in white on dark ones;
// - scroll bars are thin rounded thumbs on a clear track, without arrow buttons.
class AppStyle : public QProxyStyle
{
    Q_OBJECT
public:
    AppStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl subControl,
                         const QWidget *widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
};
