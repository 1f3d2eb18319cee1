#include "pages/auth/login/login_controller.h"

#include "framework/navigation.h"
#include "framework/registry.h"
#include "pages/auth/public_request.h"
#include "platform/logger.h"
#include "platform/settings.h"
#include "utils/db_util.h"
#include "utils/dio/request_body.h"
#include "utils/dio_util.h"
#include "utils/toast_util.h"

#include <QRegularExpression>
#include <QTimer>

namespace {
const Logger s_log("LoginController");

QString text(const QJsonObject &data, const char *key)
{
    return data.value(QLatin1String(key)).toVariant().toString();
}
} // namespace

LoginController::LoginController(QObject *parent)
    : CaptchaController(parent)
    , m_captchaCancelToken(new CancelToken(this))
    , m_timerForRegister(new QTimer(this))
    , m_timerForForget(new QTimer(this))
{
}

LoginController::~LoginController() = default;

bool LoginController::isEmail(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(([^<>()[\]\\.,;:\s@\"]+(\.[^<>()[\]\\.,;:\s@\"]+)*)|(\".+\"))@((\[[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3}\])|(([a-zA-Z\-0-9]+\.)+[a-zA-Z]{2,}))$)"));
    return pattern.match(text).hasMatch();
}

QString LoginController::checkForm(bool agreementChecked, const QString &email, const QString &password)
{
    if (!agreementChecked)
        return QStringLiteral("请阅读并勾选用户协议");
    if (const QString problem = checkEmail(email); !problem.isEmpty())
        return problem;
    if (password.isEmpty())
        return QStringLiteral("请输入密码");
    if (password.size() < MinPasswordLength || password.size() > MaxPasswordLength)
        return QStringLiteral("密码不能小于7位或大于20位");
    return QString();
}

QString LoginController::checkEmail(const QString &email)
{
    if (email.isEmpty())
        return QStringLiteral("请输入邮箱");
    if (!isEmail(email))
        return QStringLiteral("邮箱格式不正确");
    if (email.size() > MaxEmailLength)
        return QStringLiteral("邮箱不能大于40个字符");
    return QString();
}

QCoro::Task<bool> LoginController::login(QString email, QString password)
{
    if (isFetchingCaptcha())
        co_return false;
    const QString problem = checkForm(agreementChecked(), email, password);
    if (!problem.isEmpty()) {
        ToastUtil::showErrorMessage(problem);
        co_return false;
    }
    isFetchingCaptcha.set(true);
    QCoro::Task<bool> fetched = getImgCode(email, password);
    co_return co_await fetched;
}

QCoro::Task<bool> LoginController::getImgCode(QString email, QString password)
{
    m_captchaEmail = email;
    m_captchaPassword = password;
    QCoro::Task<bool> fetched = fetchCaptcha(QStringLiteral("/captchaImageForLogin"), RequestBody::json(QStringLiteral("userEmail"), email, QStringLiteral("userPassword"), password),
                                             m_captchaCancelToken, &s_log);
    co_return co_await fetched;
}

void LoginController::requestCaptcha()
{
    getImgCode(m_captchaEmail, m_captchaPassword);
}

QCoro::Task<bool> LoginController::loginSubmit(QString email, QString password, QString code)
{
    if (code.isEmpty() || code.size() < CodeLength) {
        ToastUtil::showErrorMessage(code.isEmpty() ? QStringLiteral("请输入验证码") : QStringLiteral("验证码不小于4位"));
        co_return false;
    }
    QPointer<LoginController> self(this);
    isSubmitting.set(true);
    delete m_loginSubmitCancelToken;
    m_loginSubmitCancelToken = new CancelToken(this);
    QJsonObject data;
    bool answered = false;
    try {
        auto request = DioUtil::instance().request(QStringLiteral("/login"), DioMethod::post, QVariantMap(),
                                                   RequestBody::json(QStringLiteral("userEmail"), email,
                                                                     QStringLiteral("userPassword"), password,
                                                                     QStringLiteral("code"), code),
                                                   m_loginSubmitCancelToken,
                                                   publicRequest());
        const DioBody reply = co_await std::move(request);
        data = reply.object().value(QStringLiteral("data")).toObject();
        answered = true;
    } catch (const DioException &error) {
        s_log.fine(QStringLiteral("调用者发现异常：") + error.toString());
    }
    if (!self)
        co_return false;
    isSubmitting.set(false);
    if (text(data, "token").isEmpty()) {
        // A refused request has shown its message; an accepted one without a token gets one here.
        if (answered)
            ToastUtil::showErrorMessage(SignInReplyBrokenMessage);
        co_return false;
    }
    storeSignIn(data, email);
    ToastUtil::showSuccessMessage(QStringLiteral("登录成功"));
    framework::Navigation::offAllNamed(QStringLiteral("/home"));
    co_return true;
}

void LoginController::storeSignIn(const QJsonObject &data, const QString &typedEmail)
{
    Settings::userEmail.set(text(data, "userEmail"));
    Settings::userId.set(data.value(QStringLiteral("userId")));
    Settings::token.set(text(data, "token"));
    const QJsonValue driveId = data.value(QStringLiteral("driveId"));
    if (!driveId.isUndefined() && !driveId.isNull()) {
        Settings::driveId.set(text(data, "driveId"));
        Settings::musicLibraryFileId.set(text(data, "musicLibraryFileId"));
        Settings::userDataFileId.set(text(data, "userDataFileId"));
        Settings::isAliYunLogin.set(true);
        try {
            DbUtil::init();
        } catch (const DbError &error) {
            s_log.severe(QStringLiteral("调用者发现异常：") + error.message());
        }
    }
    // The name field of the next sign-in is filled with the address typed here.
    Settings::userName.set(typedEmail);
    Settings::aliYunAccessToken.clear();
    Settings::aliYunDriveTokenTime.clear();
}

void LoginController::captchaDialogClosed()
{
    captchaLoading.set(false);
    if (isSubmitting() && m_loginSubmitCancelToken)
        m_loginSubmitCancelToken->cancel();
}

void LoginController::startCountdown(QTimer *timer, framework::Observable<int> &count, framework::Observable<bool> &running)
{
    running.set(true);
    timer->disconnect();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, &count, &running] {
        if (count() > 0) {
            count.set(count() - 1);
            return;
        }
        timer->stop();
        running.set(false);
    });
    timer->start(1000);
}

void LoginController::startCountdownTimerForRegister()
{
    startCountdown(m_timerForRegister, registerCountdown, registerCountdownRunning);
}

void LoginController::startCountdownTimerForForget()
{
    startCountdown(m_timerForForget, forgetCountdown, forgetCountdownRunning);
}

void loginBinding()
{
    framework::registry().lazyPut<LoginController>([] { return new LoginController; });
}
