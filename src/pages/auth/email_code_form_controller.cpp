#include "pages/auth/email_code_form_controller.h"

#include "framework/registry.h"
#include "pages/auth/login/login_controller.h"
#include "pages/auth/public_request.h"
#include "utils/dio/request_body.h"
#include "utils/dio_util.h"
#include "utils/toast_util.h"

#include <QRegularExpression>

namespace {
constexpr int CountdownSeconds = 60;

} // namespace

EmailCodeFormController::EmailCodeFormController(const Form &form, QObject *parent)
    : CaptchaController(parent)
    , m_log(form.loggerName)
    , m_form(form)
    , m_login(framework::registry().find<LoginController>())
    , m_captchaCancelToken(new CancelToken(this))
{
    Q_ASSERT(m_login); // the sign-in page lies under this one
}

bool EmailCodeFormController::isPassword(const QString &password)
{
    static const QRegularExpression pattern(QStringLiteral("^(?=.*[0-9])(?=.*[a-zA-Z])([a-zA-Z0-9]+)$"));
    return pattern.match(password).hasMatch();
}

QString EmailCodeFormController::checkSubmit(const QString &email, const QString &password, const QString &mailCode)
{
    if (email.isEmpty())
        return QStringLiteral("请输入邮箱");
    if (!LoginController::isEmail(email))
        return QStringLiteral("邮箱格式不正确");
    if (mailCode.isEmpty())
        return QStringLiteral("请输入验证码");
    if (mailCode.size() < MailCodeLength)
        return QStringLiteral("验证码不小于6位");
    if (password.size() < LoginController::MinPasswordLength)
        return QStringLiteral("密码不能小于7位");
    if (!isPassword(password))
        return QStringLiteral("密码需包含数字和字母");
    if (password.size() > LoginController::MaxPasswordLength)
        return QStringLiteral("密码不能大于20位");
    return QString();
}

const framework::Observable<int> &EmailCodeFormController::countdown() const
{
    return m_form.registration ? m_login->registerCountdown : m_login->forgetCountdown;
}

const framework::Observable<bool> &EmailCodeFormController::countdownRunning() const
{
    return m_form.registration ? m_login->registerCountdownRunning : m_login->forgetCountdownRunning;
}

void EmailCodeFormController::startCountdown()
{
    if (m_form.registration) {
        m_login->registerCountdown.set(CountdownSeconds);
        m_login->startCountdownTimerForRegister();
    } else {
        m_login->forgetCountdown.set(CountdownSeconds);
        m_login->startCountdownTimerForForget();
    }
}

QCoro::Task<bool> EmailCodeFormController::showImgCodeDialog(QString email)
{
    if (isFetchingCaptcha())
        co_return false;
    if (countdownRunning()()) {
        ToastUtil::showErrorMessage(QStringLiteral("请在倒计时结束后再次发送"));
        co_return false;
    }
    QString problem = checkBeforeEmail();
    if (problem.isEmpty())
        problem = LoginController::checkEmail(email);
    if (!problem.isEmpty()) {
        ToastUtil::showErrorMessage(problem);
        co_return false;
    }
    isFetchingCaptcha.set(true);
    code.set(QString());
    QCoro::Task<bool> fetched = getImgCode(email);
    co_return co_await fetched;
}

QCoro::Task<bool> EmailCodeFormController::getImgCode(QString email)
{
    m_captchaEmail = email;
    QCoro::Task<bool> fetched = fetchCaptcha(m_form.captchaPath, RequestBody::json(QStringLiteral("userEmail"), email), m_captchaCancelToken, &m_log);
    co_return co_await fetched;
}

void EmailCodeFormController::requestCaptcha()
{
    getImgCode(m_captchaEmail);
}

void EmailCodeFormController::confirmCaptcha(const QString &email)
{
    if (code().size() > 3)
        getEmailCode(email);
    else
        ToastUtil::showSuccessMessage(QStringLiteral("请输入图形验证码"));
}

QCoro::Task<> EmailCodeFormController::getEmailCode(QString email)
{
    QPointer<EmailCodeFormController> self(this);
    isSendingEmail.set(true);
    delete m_getEmailCodeCancelToken;
    m_getEmailCodeCancelToken = new CancelToken(this);
    const QJsonObject body = RequestBody::json(QStringLiteral("userEmail"), email, QStringLiteral("code"), code());
    bool sent = false;
    try {
        auto request = DioUtil::instance().request(m_form.sendEmailPath, DioMethod::post, QVariantMap(), body,
                                                   m_getEmailCodeCancelToken, publicRequest());
        co_await std::move(request);
        sent = true;
    } catch (const DioException &error) {
        if (self)
            m_log.fine(QStringLiteral("调用者发现异常：") + error.toString());
    }
    if (!self)
        co_return;
    isSendingEmail.set(false);
    if (!sent)
        co_return;
    Q_EMIT emailCodeSent();
    ToastUtil::showSuccessMessage(QStringLiteral("邮箱验证码发送成功"));
    startCountdown();
}

void EmailCodeFormController::captchaDialogClosed()
{
    captchaLoading.set(false);
    if (isSendingEmail() && m_getEmailCodeCancelToken)
        m_getEmailCodeCancelToken->cancel();
}

QCoro::Task<bool> EmailCodeFormController::registerSubmit(QString email, QString password, QString mailCode)
{
    const QString problem = checkSubmit(email, password, mailCode);
    if (!problem.isEmpty()) {
        ToastUtil::showErrorMessage(problem);
        co_return false;
    }
    QPointer<EmailCodeFormController> self(this);
    isSubmitting.set(true);
    delete m_submitCancelToken;
    m_submitCancelToken = new CancelToken(this);
    const QJsonObject body = RequestBody::json(QStringLiteral("userEmail"), email, QStringLiteral("code"), mailCode,
                                               QStringLiteral("userPassword"), password);
    QJsonObject data;
    bool accepted = false;
    try {
        auto request = DioUtil::instance().request(m_form.submitPath, DioMethod::post, QVariantMap(), body,
                                                   m_submitCancelToken, publicRequest());
        const DioBody reply = co_await std::move(request);
        data = reply.object().value(QStringLiteral("data")).toObject();
        accepted = true;
    } catch (const DioException &error) {
        if (self)
            m_log.fine(QStringLiteral("调用者发现异常：") + error.toString());
    }
    if (!self)
        co_return false;
    isSubmitting.set(false);
    co_return accepted && submitted(data);
}
