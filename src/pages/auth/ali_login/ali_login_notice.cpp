#include "pages/auth/ali_login/ali_login_notice.h"

#include "framework/ui/theme_manager.h"
#include "pages/auth/ali_login/ali_login_dialog.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QVBoxLayout>

AliLoginNotice::AliLoginNotice(QWidget *parent)
    : Popover(parent)
{
    setFixedWidth(300);
    setObjectName(QStringLiteral("aliLoginNotice"));
    setAccessibleName(QStringLiteral("登录阿里云盘"));
    const QString primary = ThemeManager::instance().primary().name();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 15);
    auto *header = new QLabel(QStringLiteral("登录阿里云盘"), this);
    header->setStyleSheet(QStringLiteral("background: %1; color: white; font-size: 15px; font-weight: bold; padding: 10px 15px;").arg(primary));
    column->addWidget(header);
    auto *text = new QLabel(QStringLiteral("请先确保阿里云盘空间没有超出，如果已超出请清理后再登录。"), this);
    text->setWordWrap(true);
    text->setContentsMargins(15, 10, 15, 10);
    column->addWidget(text);
    auto *button = new QPushButton(QStringLiteral("确认登录"), this);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 4px; padding: 8px; margin: 0 15px; }").arg(primary));
    connect(button, &QPushButton::clicked, this, &AliLoginNotice::confirm);
    column->addWidget(button);
}

AliLoginNotice *AliLoginNotice::open(QWidget *window)
{
    auto *notice = new AliLoginNotice(window);
    auto *effect = new QGraphicsOpacityEffect(notice);
    notice->setGraphicsEffect(effect);
    auto *fade = new QPropertyAnimation(effect, "opacity", notice);
    fade->setDuration(200);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    connect(fade, &QPropertyAnimation::finished, notice, [notice] { notice->setGraphicsEffect(nullptr); });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
    notice->openCentred();
    return notice;
}

void AliLoginNotice::confirm()
{
    QWidget *window = parentWidget();
    close();
    openAliYunDriveQrDialog(window);
}
