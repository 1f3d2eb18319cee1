#pragma once

#include <QTest>
#include <QWidget>
#include <QWindow>

// Mouse input as the window system delivers it: each event goes to the window and from there to
// the widget under the pointer at that moment, and the application itself makes a double click
// out of two clicks close in time and place, as for a real mouse.
namespace lumora::test {

inline QPoint inWindow(QWidget *widget, QPoint pos)
{
    return widget->mapTo(widget->window(), pos);
}

// A double click at `pos` of `widget`.
inline void doubleClick(QWidget *widget, QPoint pos)
{
    QTest::mouseDClick(widget->window()->windowHandle(), Qt::LeftButton, {}, inWindow(widget, pos));
}

// One press or release of the left button at `pos` of `widget`, `ms` after the previous event:
// two clicks whose times are within the double-click interval make a double click, however long
// the test waited between them.
inline void pressOrRelease(QWidget *widget, QPoint pos, QEvent::Type type, int ms = 1)
{
    QWindow *window = widget->window()->windowHandle();
    const QPoint local = inWindow(widget, pos);
    QTest::lastMouseTimestamp += ms;
    QTestPrivate::qtestMouseButtons.setFlag(Qt::LeftButton, type == QEvent::MouseButtonPress);
    qt_handleMouseEvent(window, local, window->mapToGlobal(local), QTestPrivate::qtestMouseButtons, Qt::LeftButton,
                        type, {}, QTest::lastMouseTimestamp);
    QCoreApplication::processEvents();
}

} // namespace lumora::test
