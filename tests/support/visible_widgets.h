#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QTest>

#include <algorithm>

// Finding what a user sees: open windows and the buttons in them.
namespace lumora::test {

// The first visible top-level window of type T.
template<typename T>
T *topLevel()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *found = qobject_cast<T *>(widget); found && found->isVisible())
            return found;
    }
    return nullptr;
}

// The first visible widget of type T in any open window: the window itself or a widget in it
// (an overlay laid over the window).
template<typename T>
T *shown()
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        if (auto *found = qobject_cast<T *>(top))
            return found;
        for (T *found : top->findChildren<T *>()) {
            if (found->isVisible())
                return found;
        }
    }
    return nullptr;
}

// How many widgets of type T show in open windows.
template<typename T>
int shownCount()
{
    int count = 0;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        for (T *found : top->findChildren<T *>())
            count += found->isVisible() ? 1 : 0;
    }
    return count;
}

// The visible button a user would press, by its text or accessible name, in any open window.
inline QAbstractButton *visibleButton(const QString &name)
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        for (QAbstractButton *button : top->findChildren<QAbstractButton *>()) {
            if (button->isVisible() && (button->text() == name || button->accessibleName() == name))
                return button;
        }
    }
    return nullptr;
}

// Whether any pixel of the widget, as drawn now, has exactly this colour.
inline bool showsColour(QWidget *widget, const QColor &colour)
{
    const QImage image = widget->grab().toImage();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) == colour)
                return true;
        }
    }
    return false;
}

// Whether every word-wrapped label showing in `widget` is as tall as its text needs at its width:
// no line of it is cut off.
inline bool wrappedTextFits(QWidget *widget)
{
    const QList<QLabel *> labels = widget->findChildren<QLabel *>();
    return std::all_of(labels.cbegin(), labels.cend(), [](const QLabel *label) {
        return !label->isVisible() || !label->wordWrap() || label->height() >= label->heightForWidth(label->width());
    });
}

// A left click at the middle of the widget, as a user's mouse makes it.
inline void click(QWidget *widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// Clicks into the field, clears it with the keyboard and types the text key by key.
inline void type(QLineEdit *field, const QString &text)
{
    click(field);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

// Waits for the button to show up and clicks it with the mouse; false when it never did.
inline bool press(const QString &name, int timeoutMs = 15000)
{
    if (!QTest::qWaitFor([&] { return visibleButton(name) != nullptr; }, timeoutMs))
        return false;
    click(visibleButton(name));
    return true;
}

} // namespace lumora::test
