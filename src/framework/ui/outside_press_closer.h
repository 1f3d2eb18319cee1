#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// Closes a widget when the mouse is pressed anywhere outside it in the program, the way a popup
// window closes, for overlays that must stay ordinary widgets or dialogs. A press on the anchor
// (the button that opened the overlay) closes it too but is swallowed, so the button does not
// open it again at once.
class OutsidePressCloser : public QObject
{
    Q_OBJECT
public:
    explicit OutsidePressCloser(QWidget *target);

    void setAnchor(QWidget *anchor) { m_anchor = anchor; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_target;
    QPointer<QWidget> m_anchor;
};
