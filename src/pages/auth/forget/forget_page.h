#pragma once

#include "pages/auth/email_code_form_page.h"

// "/forget": the shared form with "重置密码".
class ForgetPage : public EmailCodeFormPage
{
    Q_OBJECT
public:
    explicit ForgetPage(QWidget *parent = nullptr);
};
