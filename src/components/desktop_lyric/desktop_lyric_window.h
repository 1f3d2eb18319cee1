#pragma once

#include "components/desktop_lyric/desktop_lyric_style.h"

#include <QPointer>
#include <QWidget>

class DesktopLyricController;
class DesktopLyricControls;
class DesktopLyricText;
class PlayUtil;
class QSizeGrip;
class QToolButton;

// The frameless, translucent window over every other one that shows the playing lyric line. It
// never takes the keyboard focus and stays out of the task bar. Under the pointer it shows its
// controls and a size grip, and it can be dragged anywhere. Locked, it lets the pointer through
// to what lies beneath except in its top-left corner, where hovering shows the unlock button.
// Its accessible name is the playing line.
class DesktopLyricWindow : public QWidget
{
    Q_OBJECT
public:
    DesktopLyricWindow(PlayUtil *playUtil, DesktopLyricController *controller);

    void setLocked(bool locked);
    bool isLocked() const { return m_locked; }
    void setStyle(const DesktopLyricStyle &style);

    DesktopLyricText *text() const { return m_text; }
    DesktopLyricControls *controls() const { return m_controls; }
    QToolButton *unlockButton() const { return m_unlock; }
    // The area that still takes the pointer while locked.
    static QRect unlockCorner();

Q_SIGNALS:
    // The user moved or resized the window.
    void placeChanged(const QRect &geometry);
    void mainWindowRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void followPlayer();
    void setHovered(bool hovered);
    void applyInputRegion();

    QPointer<PlayUtil> m_playUtil;
    DesktopLyricText *m_text;
    DesktopLyricControls *m_controls;
    QToolButton *m_unlock;
    QSizeGrip *m_grip;
    bool m_locked = false;
    bool m_hovered = false;
    bool m_dragging = false;
    QPoint m_dragOffset;
};
