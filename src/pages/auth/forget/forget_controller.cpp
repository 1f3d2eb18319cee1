#include "pages/auth/forget/forget_controller.h"

#include "framework/navigation.h"
#include "framework/registry.h"
#include "utils/toast_util.h"

ForgetController::ForgetController(QObject *parent)
    : EmailCodeFormController(Form{"ForgetController", QStringLiteral("/captchaImageForForget"),
                                   QStringLiteral("/sendEmailForForget"), QStringLiteral("/forgetPasswordSubmit"), false},
                              parent)
{
}

bool ForgetController::submitted(const QJsonObject &)
{
    ToastUtil::showSuccessMessage(QStringLiteral("重置成功，请登录"));
    framework::Navigation::back();
    return true;
}

void forgetBinding()
{
    framework::registry().lazyPut<ForgetController>([] { return new ForgetController; });
}
