#pragma once

#include "components/overlay_layer.h"

#include <QList>
#include <QPoint>
#include <QPointer>

#include <functional>

class QAbstractButton;
class QVBoxLayout;

// A menu of actions laid over the opener's window as a child widget, so a screen reader finds it
// (role menu, its entries menu items). The first entry takes the focus; Up and Down (or Tab) move
// between entries, Enter or Space runs one, and Escape or a click outside closes the menu. On
// closing, the focus goes back to where it was when the menu opened. Running an entry closes the
// menu first. It deletes itself once closed.
class ActionMenu : public OverlayLayer
{
    Q_OBJECT
public:
    // `width`: the menu's fixed width; 0 lets the entries decide.
    explicit ActionMenu(QWidget *opener, int width = 0);

    // Adds an entry; `current` marks the choice in force (in bold, checked for a screen reader).
    QAbstractButton *addAction(const QString &text, std::function<void()> run, bool current = false);
    QList<QAbstractButton *> items() const { return m_items; }

    // Shows the menu with its top left corner at `globalPos`, moved as needed to stay inside the
    // window.
    void popup(const QPoint &globalPos);

protected:
    void placeBox(QWidget *box) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void moveFocus(int step);
    void restoreFocus();

    QWidget *m_box;
    QVBoxLayout *m_column;
    QList<QAbstractButton *> m_items;
    QPoint m_at;
    QPointer<QWidget> m_focusBefore;
};
