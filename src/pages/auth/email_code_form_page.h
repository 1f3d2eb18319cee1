#pragma once

#include "pages/auth/auth_backdrop.h"

#include <QCoroTask>

class BusyButton;
class EmailCodeFormController;
class QAbstractButton;
class QLineEdit;
class QVariantAnimation;

// The page that registration and password reset share: e-mail, the six-character e-mail code
// with its send button, the new password, an optional agreement row and the submit button.
class EmailCodeFormPage : public AuthBackdrop
{
    Q_OBJECT
public:
    QLineEdit *emailField() const { return m_email; }
    QLineEdit *mailCodeField() const { return m_mailCode; }
    QLineEdit *passwordField() const { return m_password; }
    BusyButton *sendButton() const { return m_send; }
    BusyButton *submitButton() const { return m_submit; }

protected:
    struct Texts
    {
        QString heading;
        QString passwordHint;
        QString submit;
    };

    EmailCodeFormPage(EmailCodeFormController *controller, const Texts &texts, QWidget *parent);
    // Puts a row between the password and the submit button.
    void addRowBeforeSubmit(QWidget *row);

private:
    QWidget *mailCodeRow();
    void showSendState();
    QCoro::Task<> onSend();

    EmailCodeFormController *m_controller;
    QLineEdit *m_email;
    QLineEdit *m_mailCode;
    QLineEdit *m_password;
    BusyButton *m_send;
    BusyButton *m_submit;
    QVariantAnimation *m_sendWidth;
};
