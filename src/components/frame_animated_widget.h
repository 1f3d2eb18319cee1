#pragma once

#include <QWidget>

class QTimer;

// A widget drawn in frames: its frame number advances on a timer that runs only while the widget
// is visible, so hidden animations cost nothing.
class FrameAnimatedWidget : public QWidget
{
    Q_OBJECT
public:
    FrameAnimatedWidget(int frameIntervalMs, int frameCount, QWidget *parent = nullptr);

protected:
    // 0 to frameCount − 1, the frame to paint.
    int frame() const { return m_frame; }

    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTimer *m_timer;
    int m_frameCount;
    int m_frame = 0;
};
