#pragma once

#include "pages/auth/auth_backdrop.h"

#include <QCoroTask>

class BusyButton;
class LoginController;
class QAbstractButton;
class QLineEdit;

// "/login": e-mail, password, the agreement box and "登 录", which opens the captcha dialog.
class LoginPage : public AuthBackdrop
{
    Q_OBJECT
public:
    explicit LoginPage(QWidget *parent = nullptr);

    QLineEdit *emailField() const { return m_email; }
    QLineEdit *passwordField() const { return m_password; }
    QLineEdit *codeField() const { return m_code; }
    QAbstractButton *agreementBox() const { return m_agreement; }
    BusyButton *loginButton() const { return m_login; }

private:
    QWidget *linkRow();
    QCoro::Task<> onLogin();

    LoginController *m_controller;
    QLineEdit *m_email;
    QLineEdit *m_password;
    QLineEdit *m_code;
    QAbstractButton *m_agreement = nullptr;
    BusyButton *m_login;
};
