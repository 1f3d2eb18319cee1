#pragma once

#include "framework/observable.h"
#include "pages/auth/captcha_controller.h"

#include <QCoroTask>
#include <QPointer>

class CancelToken;
class QTimer;

// The sign-in: the form's checks, the captcha, the sign-in request with what it stores, and the
// two 60-second countdowns that pace the e-mail codes of registration and password reset.
class LoginController : public CaptchaController
{
    Q_OBJECT
public:
    static constexpr int MaxEmailLength = 40;
    static constexpr int MinPasswordLength = 7;
    static constexpr int MaxPasswordLength = 20;
    static constexpr int CodeLength = 4;
    static inline const QString SignInReplyBrokenMessage = QStringLiteral("登录失败：服务器返回的登录信息不完整，请重试");

    explicit LoginController(QObject *parent = nullptr);
    ~LoginController() override;

    framework::Observable<bool> passwordHidden{true};
    framework::Observable<bool> agreementChecked{true};
    framework::Observable<bool> isSubmitting{false};
    framework::Observable<int> registerCountdown{0};
    framework::Observable<bool> registerCountdownRunning{false};
    framework::Observable<int> forgetCountdown{0};
    framework::Observable<bool> forgetCountdownRunning{false};

    // The first failed check's message, or an empty text when the form may be sent.
    static QString checkForm(bool agreementChecked, const QString &email, const QString &password);
    static bool isEmail(const QString &text);
    // The e-mail checks that sign-in, registration and password reset share.
    static QString checkEmail(const QString &email);

    // True when the captcha dialog is to be opened.
    QCoro::Task<bool> login(QString email, QString password);
    QCoro::Task<bool> getImgCode(QString email, QString password);
    QCoro::Task<bool> loginSubmit(QString email, QString password, QString code);
    const framework::Observable<bool> &captchaConfirmBusy() const override { return isSubmitting; }
    // The captcha dialog closed: a running sign-in is cancelled.
    void captchaDialogClosed() override;
    void changeChecked(bool value) { agreementChecked.set(value); }

    void startCountdownTimerForRegister();
    void startCountdownTimerForForget();

protected:
    void requestCaptcha() override;

private:
    static void storeSignIn(const QJsonObject &data, const QString &typedEmail);
    static void startCountdown(QTimer *timer, framework::Observable<int> &count, framework::Observable<bool> &running);

    CancelToken *m_captchaCancelToken;
    QString m_captchaEmail;
    QString m_captchaPassword;
    QPointer<CancelToken> m_loginSubmitCancelToken;
    QTimer *m_timerForRegister;
    QTimer *m_timerForForget;
};

void loginBinding();
