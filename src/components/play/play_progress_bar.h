#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

class PlayUtil;
namespace framework {
class PacedRefresh;
}
class QLabel;
class QSlider;
class QTimer;

// The two stacked sliders of the play position: the buffered track below, the position on top.
// Dragging the position moves only the thumb; the player seeks once, at the release. A press on
// the track seeks to the pressed point, and the arrow, page, Home and End keys seek by steps.
// `Bottom` is the play bar's one row (labels at both ends); `Detail` is the detail page's
// full-width sliders with the labels on a row beneath, in translucent white. The position is
// shown at a bounded pace, and not at all while the bar cannot be seen; while it is seen, the bar
// asks the player for the position at that pace (finer than usual on a song short enough for the
// thumb to move a pixel faster).
class PlayProgressBar : public QWidget
{
    Q_OBJECT
public:
    enum class Look { Bottom, Detail };

    PlayProgressBar(PlayUtil *playUtil, Look look, QWidget *parent = nullptr);

    QSlider *positionSlider() const { return m_position; }
    QSlider *bufferSlider() const { return m_buffer; }
    QLabel *positionLabel() const { return m_positionLabel; }
    QLabel *durationLabel() const { return m_durationLabel; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *sliders();
    void styleFor(Look look);
    void showValues();
    void startDrag();
    void endDrag();
    void seekTo(qint64 positionMs);
    void stepByKey(int action);

    QPointer<PlayUtil> m_playUtil;
    QSlider *m_buffer;
    QSlider *m_position;
    QLabel *m_positionLabel;
    QLabel *m_durationLabel;
    QTimer *m_seekPatience;
    framework::PacedRefresh *m_refresh;
    int m_paceMs;
    std::optional<qint64> m_seekTarget;
};
