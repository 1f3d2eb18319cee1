#pragma once

#include "components/frame_animated_widget.h"

#include <QColor>

// A bar-style loading animation: five bars that swell one after the other.
class LoadingBars : public FrameAnimatedWidget
{
    Q_OBJECT
public:
    // An invalid colour follows the theme's primary colour.
    explicit LoadingBars(const QColor &color, int width = 30, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
};
