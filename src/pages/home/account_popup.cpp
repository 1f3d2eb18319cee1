#include "pages/home/account_popup.h"

#include "framework/observable.h"
#include "framework/ui/app_dialog.h"
#include "framework/ui/icon_button.h"
#include "framework/ui/icons.h"
#include "framework/ui/theme_manager.h"
#include "pages/home/home_controller.h"
#include "pages/home/home_tray.h"
#include "platform/settings.h"
#include "utils/common_util.h"
#include "utils/toast_util.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QWidget *iconLine(const QString &icon, const QString &text, QWidget *parent)
{
    auto *line = new QWidget(parent);
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(themedGlyphPicture(icon, 20, line));
    row->addWidget(new QLabel(text, line), 1);
    return line;
}

QPushButton *outlinedButton(QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %1; border-radius: 4px; padding: 6px; background: white; }")
                              .arg(ThemeManager::instance().primary().name()));
    return button;
}
} // namespace

AccountPopup::AccountPopup(HomeController *home, QWidget *parent)
    : Popover(parent)
    , m_home(home)
    , m_exitAccount(outlinedButton(this))
    , m_drive(outlinedButton(this))
    , m_quit(outlinedButton(this))
{
    setFixedWidth(Width);
    setObjectName(QStringLiteral("accountPopup"));
    setAccessibleName(QStringLiteral("当前登录用户"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(15, 15, 15, 15);
    column->setSpacing(8);
    column->addWidget(iconLine(Icons::person, QStringLiteral("当前登录用户"), this));
    auto *email = new QLabel(CommonUtil::maskEmail(Settings::userEmail.get()), this);
    email->setObjectName(QStringLiteral("maskedEmail"));
    email->setStyleSheet(QStringLiteral("color: #666;"));
    column->addWidget(email);
    m_exitAccount->setText(QStringLiteral("退出Lumora账号"));
    column->addWidget(m_exitAccount);
    column->addSpacing(6);
    column->addWidget(new QLabel(QStringLiteral("挂载"), this));
    column->addWidget(iconLine(Icons::cloud, QStringLiteral("阿里云盘"), this));
    column->addWidget(m_drive);
    column->addSpacing(6);
    m_quit->setText(HomeTray::QuitItem);
    column->addWidget(m_quit);
    framework::observe(home->isAliYunLogin, m_drive, [this](bool signedIn) {
        m_drive->setText(signedIn ? QStringLiteral("退出阿里云盘账号") : QStringLiteral("点击登录阿里云盘"));
    });

    connect(m_exitAccount, &QPushButton::clicked, this, [this] {
        close();
        m_home->exitAccount();
    });
    connect(m_drive, &QPushButton::clicked, this, &AccountPopup::onDriveButton);
    connect(m_quit, &QPushButton::clicked, this, [this] {
        close();
        m_home->quit();
    });
}

void AccountPopup::showBelow(QWidget *anchor)
{
    setAnchor(anchor);
    openBelow(anchor, 4);
}

void AccountPopup::onDriveButton()
{
    close();
    if (!m_home->isAliYunLogin()) {
        ToastUtil::showAliYunDriveLoginNotice();
        return;
    }
    AppDialog *confirm = AppDialog::message(QStringLiteral("提示"), QStringLiteral("确认要退出阿里云盘账号么？"), window());
    confirm->setAttribute(Qt::WA_DeleteOnClose);
    HomeController *home = m_home;
    connect(confirm, &AppDialog::confirmed, confirm, [confirm, home] {
        confirm->accept();
        home->exitDrive();
    });
    confirm->open();
}
