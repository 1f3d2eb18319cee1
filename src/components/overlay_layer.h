#pragma once

#include <QWidget>

#include <functional>

// A transparent layer over the whole of `page` holding one box: a click outside the box or
// Escape closes it, and `onClosed` then runs once. The layer is a child widget, not a popup
// window, so a screen reader reaches what the box holds. Subclasses place the box, and call
// open() once it is filled.
class OverlayLayer : public QWidget
{
    Q_OBJECT
public:
    // Closes the layer (and deletes it later).
    void dismiss();

protected:
    OverlayLayer(QWidget *page, std::function<void()> onClosed);

    // Covers the page, places `box` and shows both on top of the page, the box lifted off it on a
    // surface of that colour.
    void open(QWidget *box, const QColor &surface);
    // Places the box in the layer, which has just taken the page's size.
    virtual void placeBox(QWidget *box) = 0;

    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitPage();

    QWidget *m_box = nullptr;
    std::function<void()> m_onClosed;
};
