#include "pages/auth/register/register_controller.h"

#include "framework/navigation.h"
#include "framework/registry.h"
#include "platform/settings.h"
#include "utils/toast_util.h"

RegisterController::RegisterController(QObject *parent)
    : EmailCodeFormController(Form{"RegisterController", QStringLiteral("/captchaImageForReg"), QStringLiteral("/reg/sendEmail"),
                                   QStringLiteral("/reg/submit"), true},
                              parent)
{
}

QString RegisterController::checkBeforeEmail() const
{
    return agreementChecked() ? QString() : QStringLiteral("请阅读并勾选用户协议");
}

bool RegisterController::submitted(const QJsonObject &data)
{
    const QString token = data.value(QStringLiteral("token")).toString();
    // The account exists now; without a token the user signs in with it as usual.
    if (token.isEmpty()) {
        ToastUtil::showErrorMessage(ReplyBrokenMessage);
        framework::Navigation::back();
        return false;
    }
    Settings::userId.set(data.value(QStringLiteral("userId")));
    Settings::userEmail.set(data.value(QStringLiteral("userEmail")).toString());
    Settings::userName.set(data.value(QStringLiteral("userName")).toString());
    Settings::token.set(token);
    ToastUtil::showSuccessMessage(QStringLiteral("注册成功"));
    framework::Navigation::offAllNamed(QStringLiteral("/home"));
    return true;
}

void registerBinding()
{
    framework::registry().lazyPut<RegisterController>([] { return new RegisterController; });
}
