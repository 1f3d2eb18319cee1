#include "pages/auth/account_manage/account_manage_controller.h"

#include "framework/registry.h"
#include "platform/settings.h"
#include "utils/toast_util.h"

void AccountManageController::onInit()
{
    userEmail.set(Settings::userEmail.get());
}

void AccountManageController::changeEmail()
{
    ToastUtil::showErrorMessage(QStringLiteral("暂不支持修改绑定的邮箱"));
}

void AccountManageController::changePassword()
{
    ToastUtil::showErrorMessage(QStringLiteral("该功能开发中"));
}

void accountManageBinding()
{
    framework::registry().lazyPut<AccountManageController>([] { return new AccountManageController; });
}
