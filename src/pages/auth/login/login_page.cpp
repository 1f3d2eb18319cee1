#include "pages/auth/login/login_page.h"

#include "components/busy_button.h"
#include "framework/navigation.h"
#include "framework/registry.h"
#include "framework/ui/icons.h"
#include "pages/auth/auth_form.h"
#include "pages/auth/login/captcha_dialog.h"
#include "pages/auth/login/login_controller.h"
#include "platform/settings.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>


LoginPage::LoginPage(QWidget *parent)
    : AuthBackdrop(parent)
    , m_controller(framework::registry().find<LoginController>())
    , m_email(AuthForm::field(QStringLiteral("请输入邮箱"), Icons::email, this))
    , m_password(AuthForm::field(QStringLiteral("请输入密码"), Icons::lock, this))
    , m_code(new QLineEdit(this))
    , m_login(new BusyButton(QStringLiteral("登 录"), this))
{
    setObjectName(QStringLiteral("LoginPage"));
    setAccessibleName(QStringLiteral("登录"));
    m_code->hide();
    m_email->setText(Settings::userName.get());
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    AuthForm::addPasswordEye(m_password, m_controller->passwordHidden);

    column()->setContentsMargins(90, 0, 90, 0);
    column()->setSpacing(16);
    column()->addStretch(1);
    column()->addWidget(AuthForm::heading(QStringLiteral("登录"), this));
    column()->addWidget(m_email);
    column()->addWidget(m_password);
    column()->addWidget(AuthForm::agreementRow(m_controller->agreementChecked, &m_agreement, this));
    AuthForm::stylePrimary(m_login);
    column()->addWidget(m_login);
    column()->addWidget(linkRow());
    column()->addStretch(2);

    connect(m_login, &QPushButton::clicked, this, [this] { onLogin(); });
    framework::observe(m_controller->isFetchingCaptcha, m_login, [this](bool busy) { m_login->setBusy(busy); });
}

QWidget *LoginPage::linkRow()
{
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    const auto link = [row](const QString &text, const QString &route) {
        auto *button = new QPushButton(text, row);
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(QStringLiteral("QPushButton { color: white; border: none; }"));
        QObject::connect(button, &QPushButton::clicked, button, [route] { framework::Navigation::toNamed(route); });
        return button;
    };
    layout->addWidget(link(QStringLiteral("注册账号"), QStringLiteral("/register")));
    layout->addStretch(1);
    layout->addWidget(link(QStringLiteral("忘记密码"), QStringLiteral("/forget")));
    return row;
}

QCoro::Task<> LoginPage::onLogin()
{
    QPointer<LoginPage> self(this);
    const QString email = m_email->text();
    const QString password = m_password->text();
    auto asking = m_controller->login(email, password);
    const bool open = co_await std::move(asking);
    if (!self || !open)
        co_return;
    auto *dialog = new CaptchaDialog(m_controller, QStringLiteral("请输入上图验证码，以确认登录"), QStringLiteral("提 交"), this);
    connect(dialog, &CaptchaDialog::codeEntered, m_code, &QLineEdit::setText);
    connect(dialog, &CaptchaDialog::confirmed, this, [this, email, password] {
        m_controller->loginSubmit(email, password, m_code->text());
    });
    connect(dialog, &QDialog::finished, m_code, &QLineEdit::clear);
    dialog->open();
}

