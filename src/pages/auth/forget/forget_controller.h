#pragma once

#include "pages/auth/email_code_form_controller.h"

// "/forget": a new password for an account, proven by the e-mailed code.
class ForgetController : public EmailCodeFormController
{
    Q_OBJECT
public:
    explicit ForgetController(QObject *parent = nullptr);

protected:
    bool submitted(const QJsonObject &data) override;
};

void forgetBinding();
