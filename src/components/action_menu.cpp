#include "components/action_menu.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The box and the entries carry these object names: the accessibility factory and the style
// sheet know them by it.
const QString BoxName = QStringLiteral("actionMenu");
const QString ItemName = QStringLiteral("actionMenuItem");

// An entry as a screen reader sees it: a menu item named by its text that can be pressed.
class ActionMenuItemAccessible : public QAccessibleWidget
{
public:
    explicit ActionMenuItemAccessible(QWidget *item)
        : QAccessibleWidget(item, QAccessible::MenuItem)
    {
    }

    // The choice in force reads as checked.
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        const auto *button = static_cast<const QAbstractButton *>(widget());
        state.checkable = button->isCheckable();
        state.checked = button->isChecked();
        return state;
    }

    QStringList actionNames() const override { return QAccessibleWidget::actionNames() << pressAction(); }

    void doAction(const QString &actionName) override
    {
        if (actionName == pressAction())
            static_cast<QAbstractButton *>(widget())->click();
        else
            QAccessibleWidget::doAction(actionName);
    }
};

QAccessibleInterface *accessibleFor(const QString &className, QObject *object)
{
    if (className == QLatin1String("QWidget") && object->objectName() == BoxName)
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::PopupMenu);
    if (className == QLatin1String("QPushButton") && object->objectName() == ItemName)
        return new ActionMenuItemAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

const QString Style = QStringLiteral(
    "#actionMenuItem { border: none; border-radius: 3px; background: transparent; text-align: left;"
    " padding: 6px 18px; }"
    "#actionMenuItem:hover, #actionMenuItem:focus { background: palette(highlight); color: palette(highlighted-text); }");
} // namespace

ActionMenu::ActionMenu(QWidget *opener, int width)
    : OverlayLayer(opener->window(), [this] { restoreFocus(); })
    , m_box(new QWidget(this))
    , m_column(new QVBoxLayout(m_box))
    , m_focusBefore(opener)
{
    static const bool factoryInstalled = (QAccessible::installFactory(accessibleFor), true);
    Q_UNUSED(factoryInstalled);
    m_box->setObjectName(BoxName);
    m_box->setAttribute(Qt::WA_StyledBackground);
    m_box->setStyleSheet(Style);
    m_column->setContentsMargins(4, 4, 4, 4);
    m_column->setSpacing(0);
    if (width > 0)
        m_box->setFixedWidth(width);
}

QAbstractButton *ActionMenu::addAction(const QString &text, std::function<void()> run, bool current)
{
    // Named before its text is set: setting the text may already build its accessible interface.
    auto *item = new QPushButton(m_box);
    item->setObjectName(ItemName);
    item->setText(text);
    item->setAccessibleName(text);
    item->setFocusPolicy(Qt::StrongFocus);
    if (current) {
        item->setCheckable(true);
        item->setChecked(true);
        QFont bold = item->font();
        bold.setBold(true);
        item->setFont(bold);
    }
    item->installEventFilter(this);
    connect(item, &QAbstractButton::clicked, this, [this, run = std::move(run)] {
        dismiss();
        if (run)
            run();
    });
    m_column->addWidget(item);
    m_items.append(item);
    return item;
}

void ActionMenu::popup(const QPoint &globalPos)
{
    if (QWidget *focused = QApplication::focusWidget())
        m_focusBefore = focused;
    m_at = parentWidget()->mapFromGlobal(globalPos);
    m_box->adjustSize();
    open(m_box, m_box->palette().color(QPalette::Window));
    if (!m_items.isEmpty())
        m_items.first()->setFocus(Qt::OtherFocusReason);
    QAccessibleEvent opened(m_box, QAccessible::PopupMenuStart);
    QAccessible::updateAccessibility(&opened);
}

void ActionMenu::placeBox(QWidget *box)
{
    const int x = qMax(0, qMin(m_at.x(), width() - box->width()));
    const int y = qMax(0, qMin(m_at.y(), height() - box->height()));
    box->move(x, y);
}

bool ActionMenu::eventFilter(QObject *watched, QEvent *event)
{
    auto *item = qobject_cast<QAbstractButton *>(watched);
    if (event->type() != QEvent::KeyPress || !m_items.contains(item))
        return OverlayLayer::eventFilter(watched, event);
    switch (static_cast<QKeyEvent *>(event)->key()) {
    case Qt::Key_Up:
    case Qt::Key_Backtab:
        moveFocus(-1);
        return true;
    case Qt::Key_Down:
    case Qt::Key_Tab:
        moveFocus(1);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        item->click();
        return true;
    case Qt::Key_Escape:
        dismiss();
        return true;
    default:
        return false;
    }
}

void ActionMenu::moveFocus(int step)
{
    const qsizetype at = m_items.indexOf(qobject_cast<QAbstractButton *>(QApplication::focusWidget()));
    const qsizetype count = m_items.size();
    m_items.at(((at < 0 ? (step > 0 ? -1 : 0) : at) + step + count) % count)->setFocus(Qt::OtherFocusReason);
}

void ActionMenu::restoreFocus()
{
    QAccessibleEvent closed(m_box, QAccessible::PopupMenuEnd);
    QAccessible::updateAccessibility(&closed);
    if (m_focusBefore && m_focusBefore->isVisible())
        m_focusBefore->setFocus(Qt::OtherFocusReason);
}
