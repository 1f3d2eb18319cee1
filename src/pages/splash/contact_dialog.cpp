#include "pages/splash/contact_dialog.h"

#include "framework/ui/outside_press_closer.h"
#include "platform/run_config.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ContactDialog::ContactDialog(QWidget *parent)
    : AppDialog(QStringLiteral("联系开发者"), parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    // A dialog, not a popup window, so screen readers reach it; it still closes on a tap outside,
    // which needs the rest of the program to take presses: it is not modal.
    setModal(false);
    new OutsidePressCloser(this);
    addContactLines(body(), this);
    confirmButton()->hide();
    cancelButton()->hide();
}

void ContactDialog::addContactLines(QVBoxLayout *layout, QWidget *parent)
{
    for (const QString &line : {QStringLiteral("酷安：@") + RunConfig::contactCoolapk(), QStringLiteral("qq群：") + RunConfig::contactQq()}) {
        auto *label = new QLabel(line, parent);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setStyleSheet(QStringLiteral("color: #666; padding-top: 4px;"));
        layout->addWidget(label);
    }
}

ContactDialog *ContactDialog::open(QWidget *window)
{
    auto *dialog = new ContactDialog(window);
    dialog->adjustSize();
    if (window) {
        const QPoint centre = window->mapToGlobal(window->rect().center());
        dialog->move(centre - QPoint(dialog->width() / 2, dialog->height() / 2));
    }
    dialog->show();
    return dialog;
}
