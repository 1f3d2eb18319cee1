#pragma once

#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <QWindow>

#include <functional>

// What a screen reader sees: the accessibility tree from the application down, only its shown
// nodes, and acting on them through their accessible interfaces.
namespace lumora::test {

// Visits every shown node under `node` (the node too), depth first, until `visit` returns true;
// answers the node it stopped at.
inline QAccessibleInterface *findShownNode(QAccessibleInterface *node,
                                           const std::function<bool(QAccessibleInterface *)> &visit)
{
    if (!node || !node->isValid() || node->state().invisible)
        return nullptr;
    if (visit(node))
        return node;
    for (int i = 0; i < node->childCount(); ++i) {
        if (QAccessibleInterface *found = findShownNode(node->child(i), visit))
            return found;
    }
    return nullptr;
}

inline QAccessibleInterface *applicationNode()
{
    return QAccessible::queryAccessibleInterface(qApp);
}

// A shown node with this role and name anywhere in the program.
inline QAccessibleInterface *findShown(QAccessible::Role role, const QString &name)
{
    return findShownNode(applicationNode(), [&](QAccessibleInterface *node) {
        return node->role() == role && node->text(QAccessible::Name) == name;
    });
}

inline QAccessibleInterface *waitForShown(QAccessible::Role role, const QString &name, int timeoutMs = 20000)
{
    QAccessibleInterface *node = nullptr;
    if (!QTest::qWaitFor([&] { return (node = findShown(role, name)) != nullptr; }, timeoutMs))
        return nullptr;
    return node;
}

// Presses a shown button the way a screen reader does: through its press action.
inline bool pressShown(const QString &name, int timeoutMs = 20000)
{
    QAccessibleInterface *button = waitForShown(QAccessible::PushButton, name, timeoutMs);
    if (!button || !button->actionInterface())
        return false;
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    return true;
}

// The window a node shows in (lists and their items leave it to the widget around them).
inline QWindow *windowOf(QAccessibleInterface *node)
{
    QWindow *window = nullptr;
    for (QAccessibleInterface *up = node; up && !window; up = up->parent())
        window = up->window();
    return window;
}

// Clicks the middle of a node where the tree says it is on screen, through its window.
inline bool clickAt(QAccessibleInterface *node)
{
    QWindow *window = windowOf(node);
    if (!window || node->rect().isEmpty())
        return false;
    QTest::mouseClick(window, Qt::LeftButton, {}, window->mapFromGlobal(node->rect().center()));
    return true;
}

// Moves the keyboard focus to a node through its focus action, then types on the keyboard of
// the node's window: the keys reach whatever holds the focus there.
inline bool typeInto(QAccessibleInterface *node, const QByteArray &ascii)
{
    if (!node || !node->actionInterface() || !windowOf(node))
        return false;
    node->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
    for (char c : ascii)
        QTest::keyClick(windowOf(node), c);
    return true;
}

// Characters of the Private Use Area: an icon font's glyphs, which a reader cannot say.
inline bool hasPrivateUse(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.category() == QChar::Other_PrivateUse; });
}

} // namespace lumora::test
