#include "framework/ui/popover.h"

#include "framework/ui/elevation.h"
#include "framework/ui/outside_press_closer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>

#include <algorithm>

Popover::Popover(QWidget *inside)
    : QFrame(inside->window())
    , m_closer(new OutsidePressCloser(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_StyledBackground);
    setFocusPolicy(Qt::StrongFocus);
    hide();
    Elevation::lift(this);
}

void Popover::openAt(QPoint topLeft)
{
    adjustSize();
    const QRect room = parentWidget()->rect();
    topLeft.setX(std::clamp(topLeft.x(), 0, std::max(0, room.width() - width())));
    topLeft.setY(std::clamp(topLeft.y(), 0, std::max(0, room.height() - height())));
    move(topLeft);
    m_focusBefore = QApplication::focusWidget();
    show();
    raise();
    const QList<QWidget *> controls = focusableChildren();
    QWidget *first = controls.isEmpty() ? static_cast<QWidget *>(this) : controls.first();
    first->setFocus(Qt::OtherFocusReason);
}

void Popover::openCentred()
{
    adjustSize();
    openAt(parentWidget()->rect().center() - QPoint(width() / 2, height() / 2));
}

void Popover::openAbove(QWidget *anchor, int gap)
{
    adjustSize();
    const QPoint top = anchor->mapTo(parentWidget(), QPoint(anchor->width() / 2, 0));
    openAt(QPoint(top.x() - width() / 2, top.y() - height() - gap));
}

void Popover::openBelow(QWidget *anchor, int gap)
{
    adjustSize();
    const QPoint corner = anchor->mapTo(parentWidget(), QPoint(anchor->width(), anchor->height()));
    openAt(QPoint(corner.x() - width(), corner.y() + gap));
}

void Popover::setAnchor(QWidget *anchor)
{
    m_closer->setAnchor(anchor);
}

void Popover::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        close();
        return;
    case Qt::Key_Enter:
    case Qt::Key_Return:
        // Buttons outside a dialog leave Enter to their parent; here it presses them.
        if (auto *button = qobject_cast<QAbstractButton *>(QApplication::focusWidget()); button && isAncestorOf(button)) {
            button->click();
            return;
        }
        break;
    default:
        break;
    }
    QFrame::keyPressEvent(event);
}

bool Popover::focusNextPrevChild(bool next)
{
    const QList<QWidget *> controls = focusableChildren();
    if (controls.isEmpty())
        return true;
    const qsizetype at = controls.indexOf(QApplication::focusWidget());
    const qsizetype count = controls.size();
    const qsizetype to = at < 0 ? 0 : (at + (next ? 1 : count - 1)) % count;
    controls.at(to)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void Popover::hideEvent(QHideEvent *event)
{
    if (m_focusBefore && (hasFocus() || isAncestorOf(QApplication::focusWidget())))
        m_focusBefore->setFocus(Qt::OtherFocusReason);
    QFrame::hideEvent(event);
}

QList<QWidget *> Popover::focusableChildren() const
{
    QList<QWidget *> controls;
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(this) && w->isEnabled())
            controls.append(w);
    }
    return controls;
}
