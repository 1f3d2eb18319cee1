#include "pages/auth/account_manage/account_manage_page.h"

#include "framework/navigation.h"
#include "framework/registry.h"
#include "framework/ui/icon_button.h"
#include "framework/ui/icons.h"
#include "pages/auth/account_manage/account_manage_controller.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QLabel *glyph(const QString &icon, QWidget *parent)
{
    return glyphPicture(icon, 20, QColor(0x66, 0x66, 0x66), parent);
}
} // namespace

AccountManagePage::AccountManagePage(QWidget *parent)
    : QWidget(parent)
{
    auto *controller = framework::registry().find<AccountManageController>();
    setObjectName(QStringLiteral("AccountManagePage"));
    setAccessibleName(QStringLiteral("账户管理"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#AccountManagePage { background: #f7f7f7; }"));
    m_emailRow = row(Icons::email, QStringLiteral("邮箱"), controller->userEmail(), false);
    m_passwordRow = row(Icons::key, QStringLiteral("修改密码"), Icons::chevronRight, true);
    connect(m_emailRow, &QPushButton::clicked, this, &AccountManageController::changeEmail);
    connect(m_passwordRow, &QPushButton::clicked, this, &AccountManageController::changePassword);

    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("accountCard"));
    card->setStyleSheet(QStringLiteral("#accountCard { background: white; border-radius: 10px; }"));
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(0, 4, 0, 4);
    cardColumn->setSpacing(0);
    cardColumn->addWidget(m_emailRow);
    auto *divider = new QFrame(card);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: #eeeeee;"));
    cardColumn->addWidget(divider);
    cardColumn->addWidget(m_passwordRow);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(appBar());
    auto *body = new QVBoxLayout;
    body->setContentsMargins(16, 16, 16, 16);
    body->addWidget(card);
    body->addStretch(1);
    layout->addLayout(body, 1);
}

QWidget *AccountManagePage::appBar()
{
    auto *bar = new QWidget(this);
    bar->setFixedHeight(56);
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(8, 0, 8, 0);
    auto *back = new IconButton(Icons::arrowBack, QStringLiteral("返回"), 22, bar);
    connect(back, &QToolButton::clicked, back, [] { framework::Navigation::back(); });
    layout->addWidget(back);
    auto *title = new QLabel(QStringLiteral("账户管理"), bar);
    title->setStyleSheet(QStringLiteral("font-size: 16px;"));
    layout->addWidget(title);
    layout->addStretch(1);
    return bar;
}

QPushButton *AccountManagePage::row(const QString &icon, const QString &title, const QString &trailing, bool trailingIsIcon)
{
    auto *button = new QPushButton(this);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedHeight(52);
    button->setAccessibleName(trailingIsIcon ? title : title + QStringLiteral(" ") + trailing);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; text-align: left; } QPushButton:focus { background: #f0f0f0; }"));
    auto *layout = new QHBoxLayout(button);
    layout->setContentsMargins(16, 0, 16, 0);
    layout->addWidget(glyph(icon, button));
    layout->addWidget(new QLabel(title, button));
    layout->addStretch(1);
    layout->addWidget(trailingIsIcon ? glyph(trailing, button) : new QLabel(trailing, button));
    for (QLabel *label : button->findChildren<QLabel *>())
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return button;
}
