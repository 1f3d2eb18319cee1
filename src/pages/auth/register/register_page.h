#pragma once

#include "pages/auth/email_code_form_page.h"

// "/register": the shared form with the agreement row and "注 册".
class RegisterPage : public EmailCodeFormPage
{
    Q_OBJECT
public:
    explicit RegisterPage(QWidget *parent = nullptr);

    QAbstractButton *agreementBox() const { return m_agreement; }

private:
    QAbstractButton *m_agreement = nullptr;
};
