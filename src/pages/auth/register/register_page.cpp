#include "pages/auth/register/register_page.h"

#include "framework/registry.h"
#include "pages/auth/auth_form.h"
#include "pages/auth/register/register_controller.h"

namespace {
RegisterController *controller()
{
    return framework::registry().find<RegisterController>();
}
} // namespace

RegisterPage::RegisterPage(QWidget *parent)
    : EmailCodeFormPage(controller(), Texts{QStringLiteral("注册"), QStringLiteral("请设置密码(需包含数字加字母)"), QStringLiteral("注 册")},
                        parent)
{
    setObjectName(QStringLiteral("RegisterPage"));
    addRowBeforeSubmit(AuthForm::agreementRow(controller()->agreementChecked, &m_agreement, this));
}
