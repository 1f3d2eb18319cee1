#include "pages/auth/forget/forget_page.h"

#include "framework/registry.h"
#include "pages/auth/forget/forget_controller.h"

ForgetPage::ForgetPage(QWidget *parent)
    : EmailCodeFormPage(framework::registry().find<ForgetController>(),
                        Texts{QStringLiteral("忘记密码"), QStringLiteral("请设置新密码(需包含数字加字母)"), QStringLiteral("重置密码")}, parent)
{
    setObjectName(QStringLiteral("ForgetPage"));
}
