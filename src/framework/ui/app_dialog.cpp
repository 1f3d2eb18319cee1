#include "framework/ui/app_dialog.h"

#include "framework/ui/elevation.h"
#include "framework/ui/icon_button.h"
#include "framework/ui/icons.h"
#include "framework/ui/theme_manager.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

AppDialog::AppDialog(const QString &title, QWidget *parent)
    : AppDialog(title, new QPushButton(QStringLiteral("确 认")), parent)
{
}

AppDialog::AppDialog(const QString &title, QPushButton *confirm, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_body(new QVBoxLayout)
    , m_confirm(confirm)
    , m_cancel(new QPushButton(QStringLiteral("取 消"), this))
{
    m_confirm->setParent(this);
    setModal(true);
    setFixedWidth(300);
    setObjectName(QStringLiteral("appDialog"));
    setStyleSheet(QStringLiteral("#appDialog { background: white; }"));
    setAccessibleName(title);
    Elevation::lift(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(titleStrip(title));
    m_body->setContentsMargins(15, 15, 15, 10);
    layout->addLayout(m_body);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(15, 5, 15, 15);
    buttons->addWidget(m_confirm, 1);
    buttons->addWidget(m_cancel, 1);
    layout->addLayout(buttons);
    const QString primary = ThemeManager::instance().primary().name();
    m_confirm->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; padding: 6px; border-radius: 4px; }").arg(primary));
    m_cancel->setStyleSheet(QStringLiteral("QPushButton { background: white; color: %1; border: 1px solid %1; padding: 6px; border-radius: 4px; }").arg(primary));
    // Enter in the dialog (in its text field, say) confirms; only a press on "取 消" cancels.
    m_confirm->setDefault(true);
    m_cancel->setAutoDefault(false);
    connect(m_confirm, &QPushButton::clicked, this, &AppDialog::confirmed);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QWidget *AppDialog::titleStrip(const QString &title)
{
    auto *strip = new QWidget(this);
    strip->setAttribute(Qt::WA_StyledBackground);
    strip->setStyleSheet(QStringLiteral("background: %1; color: white;").arg(ThemeManager::instance().primary().name()));
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(15, 8, 8, 8);
    auto *label = new QLabel(title, strip);
    row->addWidget(label, 1);
    m_closeIcon = new IconButton(Icons::close, QStringLiteral("关闭"), 18, strip);
    m_closeIcon->setStyleSheet(QStringLiteral("border: none; color: white;"));
    connect(m_closeIcon, &QToolButton::clicked, this, &QDialog::reject);
    row->addWidget(m_closeIcon);
    return strip;
}

void AppDialog::setDismissible(bool dismissible)
{
    m_dismissible = dismissible;
    m_closeIcon->setVisible(dismissible);
    m_cancel->setVisible(dismissible);
}

// A window's layout leaves out how high its word-wrapped labels grow at the window's width, so
// a long text would get too few lines: the dialog takes the height its content needs at 300 wide.
void AppDialog::showEvent(QShowEvent *event)
{
    const int needed = layout()->totalHeightForWidth(width());
    setMinimumHeight(needed);
    resize(width(), std::max(height(), needed));
    QDialog::showEvent(event);
}

void AppDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && !m_dismissible)
        return;
    QDialog::keyPressEvent(event);
}

AppDialog *AppDialog::message(const QString &title, const QString &text, QWidget *parent)
{
    auto *dialog = new AppDialog(title, parent);
    auto *label = new QLabel(text, dialog);
    label->setWordWrap(true);
    dialog->body()->addWidget(label);
    return dialog;
}
