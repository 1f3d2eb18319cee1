#pragma once

#include "framework/observable.h"
#include "pages/auth/captcha_controller.h"
#include "platform/logger.h"

#include <QCoroTask>
#include <QPointer>

class CancelToken;
class LoginController;

// The flow that registration and password reset share: the captcha that unlocks the e-mail
// code, the code's send countdown (held by LoginController, so it survives leaving the page),
// the checks of the form in their order, and the submit with its cancel handle.
class EmailCodeFormController : public CaptchaController
{
    Q_OBJECT
public:
    static constexpr int MailCodeLength = 6;

    framework::Observable<QString> code;
    framework::Observable<bool> passwordHidden{true};
    framework::Observable<bool> isSendingEmail{false};
    framework::Observable<bool> isSubmitting{false};

    // ASCII letters and digits only, at least one of each.
    static bool isPassword(const QString &password);
    // The first failed check of the submit's form, or an empty text.
    static QString checkSubmit(const QString &email, const QString &password, const QString &mailCode);

    // The send button's countdown.
    const framework::Observable<int> &countdown() const;
    const framework::Observable<bool> &countdownRunning() const;

    // "发送验证码": true when the captcha dialog is to be opened.
    QCoro::Task<bool> showImgCodeDialog(QString email);
    QCoro::Task<bool> getImgCode(QString email);
    // The dialog's "确 认": sends the e-mail code once the captcha is typed.
    void confirmCaptcha(const QString &email);
    QCoro::Task<> getEmailCode(QString email);
    QCoro::Task<bool> registerSubmit(QString email, QString password, QString mailCode);

    const framework::Observable<bool> &captchaConfirmBusy() const override { return isSendingEmail; }
    void captchaDialogClosed() override;

Q_SIGNALS:
    // The e-mail code is on its way: the captcha dialog closes.
    void emailCodeSent();

protected:
    struct Form
    {
        const char *loggerName;
        QString captchaPath;
        QString sendEmailPath;
        QString submitPath;
        bool registration;
    };

    EmailCodeFormController(const Form &form, QObject *parent);

    // A check before the e-mail's (registration: the agreement); an empty text when it passes.
    virtual QString checkBeforeEmail() const { return QString(); }
    // The server accepted the submit; `data` is its reply's "data". False when that is unusable.
    virtual bool submitted(const QJsonObject &data) = 0;
    void requestCaptcha() override;

    Logger m_log;

private:
    void startCountdown();

    Form m_form;
    LoginController *m_login;
    CancelToken *m_captchaCancelToken;
    QPointer<CancelToken> m_getEmailCodeCancelToken;
    QPointer<CancelToken> m_submitCancelToken;
    QString m_captchaEmail;
};
