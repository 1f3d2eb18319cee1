#pragma once

#include "framework/ui/popover.h"

#include <QPointer>

class PlayUtil;
class QSlider;

// The volume popover: one vertical slider, 0 at the bottom and 100 at the top, that writes the
// volume continuously while it moves. It closes on a click outside or Escape.
class VolumePopover : public Popover
{
    Q_OBJECT
public:
    VolumePopover(PlayUtil *playUtil, QWidget *inside);

    // Opens a popover on a `surface` of that colour above `anchor`, centred on it.
    static VolumePopover *openAt(PlayUtil *playUtil, QWidget *anchor, const QColor &surface);

    QSlider *slider() const { return m_slider; }

protected:
    void hideEvent(QHideEvent *event) override;

private:
    QPointer<PlayUtil> m_playUtil;
    QSlider *m_slider;
};
