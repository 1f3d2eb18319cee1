#pragma once

#include <QFrame>
#include <QPointer>

class OutsidePressCloser;

// An overlay that holds actions (a notice, a popover, a small menu), laid over the window as a
// child widget, never a window of its own, so it is in the window's accessibility tree and its
// focus chain. It is lifted off the page (framework/ui/elevation.h) on a white surface unless it
// asks for another. Opening it moves the focus to its first control; Tab and Shift+Tab cycle inside it,
// Enter presses the focused button, Escape or a press outside it closes it, and the focus goes
// back where it was. It deletes itself once closed.
class Popover : public QFrame
{
    Q_OBJECT
public:
    // Lays the popover over the window `inside` belongs to.
    explicit Popover(QWidget *inside);

    // A press on `anchor` (the button that opened it) closes the popover without reaching the
    // button, so pressing that button again closes instead of reopening.
    void setAnchor(QWidget *anchor);

    // Shows it with its top-left corner at `topLeft` in the window, kept inside the window.
    void openAt(QPoint topLeft);
    void openCentred();
    void openAbove(QWidget *anchor, int gap);
    // Below `anchor`, its right edge on the anchor's right edge.
    void openBelow(QWidget *anchor, int gap);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void hideEvent(QHideEvent *event) override;

private:
    QList<QWidget *> focusableChildren() const;

    OutsidePressCloser *m_closer;
    QPointer<QWidget> m_focusBefore;
};
