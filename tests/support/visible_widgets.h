#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QString>
#include <QTest>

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

// Waits for the button to show up and clicks it with the mouse; false when it never did.
inline bool press(const QString &name, int timeoutMs = 15000)
{
    if (!QTest::qWaitFor([&] { return visibleButton(name) != nullptr; }, timeoutMs))
        return false;
    QAbstractButton *button = visibleButton(name);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    return true;
}

} // namespace lumora::test
