#include "pages/auth/email_code_form_page.h"

#include "components/busy_button.h"
#include "framework/ui/icons.h"
#include "framework/ui/theme_manager.h"
#include "pages/auth/auth_form.h"
#include "pages/auth/email_code_form_controller.h"
#include "pages/auth/login/captcha_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVariantAnimation>
#include <QVBoxLayout>

EmailCodeFormPage::EmailCodeFormPage(EmailCodeFormController *controller, const Texts &texts, QWidget *parent)
    : AuthBackdrop(parent, Kind::WithBack)
    , m_controller(controller)
    , m_email(AuthForm::field(QStringLiteral("请输入邮箱"), Icons::email, this))
    , m_mailCode(AuthForm::field(QStringLiteral("请输入邮箱验证码"), Icons::verifiedUser, this))
    , m_password(AuthForm::field(texts.passwordHint, Icons::lock, this))
    , m_send(new BusyButton(QString(), m_mailCode))
    , m_submit(new BusyButton(texts.submit, this))
    , m_sendWidth(new QVariantAnimation(this))
{
    setAccessibleName(texts.heading);
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    m_mailCode->setMaxLength(EmailCodeFormController::MailCodeLength);
    AuthForm::addPasswordEye(m_password, m_controller->passwordHidden);

    column()->setContentsMargins(90, 0, 90, 0);
    column()->setSpacing(16);
    column()->addStretch(1);
    column()->addWidget(AuthForm::heading(texts.heading, this));
    column()->addWidget(m_email);
    column()->addWidget(mailCodeRow());
    column()->addWidget(m_password);
    AuthForm::stylePrimary(m_submit);
    column()->addWidget(m_submit);
    column()->addStretch(2);

    connect(m_send, &QPushButton::clicked, this, [this] { onSend(); });
    connect(m_submit, &QPushButton::clicked, this, [this] {
        m_controller->registerSubmit(m_email->text(), m_password->text(), m_mailCode->text());
    });
    framework::observe(m_controller->isSubmitting, m_submit, [this](bool busy) { m_submit->setBusy(busy); });
    framework::observe(m_controller->isFetchingCaptcha, m_send, [this](bool) { showSendState(); });
    framework::observe(m_controller->countdownRunning(), m_send, [this](bool) { showSendState(); });
    framework::observe(m_controller->countdown(), m_send, [this](int) { showSendState(); });
}

void EmailCodeFormPage::addRowBeforeSubmit(QWidget *row)
{
    column()->insertWidget(column()->indexOf(m_submit), row);
}

QWidget *EmailCodeFormPage::mailCodeRow()
{
    // The send button sits inside the field's right end.
    auto *inside = new QHBoxLayout(m_mailCode);
    inside->setContentsMargins(0, 6, 6, 6);
    inside->addStretch(1);
    inside->addWidget(m_send);
    m_send->setCursor(Qt::PointingHandCursor);
    m_send->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 4px; padding: 4px 12px; }")
                              .arg(ThemeManager::instance().primary().name()));
    m_sendWidth->setDuration(500);
    connect(m_sendWidth, &QVariantAnimation::valueChanged, m_send, [this](const QVariant &width) { m_send->setFixedWidth(width.toInt()); });
    return m_mailCode;
}

void EmailCodeFormPage::showSendState()
{
    const bool fetching = m_controller->isFetchingCaptcha();
    m_send->setBusy(fetching);
    if (fetching)
        m_send->setText(QString());
    else if (m_controller->countdownRunning()())
        m_send->setText(QString::number(m_controller->countdown()()) + QStringLiteral("秒"));
    else
        m_send->setText(QStringLiteral("发送验证码"));
    m_send->setAccessibleName(fetching ? QStringLiteral("正在获取验证码") : m_send->text());
    m_mailCode->setTextMargins(0, 0, m_send->sizeHint().width() + 8, 0);
    const int target = std::max(m_send->sizeHint().width(), 44);
    if (m_sendWidth->endValue().toInt() == target)
        return;
    m_sendWidth->stop();
    m_sendWidth->setStartValue(m_send->width());
    m_sendWidth->setEndValue(target);
    m_sendWidth->start();
}

QCoro::Task<> EmailCodeFormPage::onSend()
{
    QPointer<EmailCodeFormPage> self(this);
    const QString email = m_email->text();
    QCoro::Task<bool> asked = m_controller->showImgCodeDialog(email);
    const bool open = co_await asked;
    if (!self || !open)
        co_return;
    auto *dialog = new CaptchaDialog(m_controller, QStringLiteral("请输入上图验证码，以发送邮件"), QStringLiteral("确 认"), this);
    connect(dialog, &CaptchaDialog::codeEntered, m_controller, [this](const QString &code) { m_controller->code.set(code); });
    connect(dialog, &CaptchaDialog::confirmed, m_controller, [this, email] { m_controller->confirmCaptcha(email); });
    connect(m_controller, &EmailCodeFormController::emailCodeSent, dialog, &QDialog::accept);
    dialog->open();
}
