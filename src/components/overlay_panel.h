#pragma once

#include "components/overlay_layer.h"

// A panel 400 wide and full height at the right edge of `page`, on a dark backdrop over a
// transparent mask that covers the page, with the hint line "关闭侧边栏" at its bottom. A click
// outside the panel, the hint or Escape closes it; `onClosed` then runs once.
class OverlayPanel : public OverlayLayer
{
    Q_OBJECT
public:
    static constexpr int PanelWidth = 400;

    OverlayPanel(QWidget *page, QWidget *content, std::function<void()> onClosed);

protected:
    void placeBox(QWidget *box) override;
};
