#pragma once

#include "components/frame_animated_widget.h"

#include <QColor>

// A small turning arc that says "working"; it turns only while visible.
class BusyIndicator : public FrameAnimatedWidget
{
    Q_OBJECT
public:
    explicit BusyIndicator(int size, QColor color = QColor(), QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
};
