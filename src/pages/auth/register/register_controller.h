#pragma once

#include "pages/auth/email_code_form_controller.h"

// "/register": a new account, proven by the e-mailed code; on success the user is signed in.
class RegisterController : public EmailCodeFormController
{
    Q_OBJECT
public:
    static inline const QString ReplyBrokenMessage = QStringLiteral("注册已完成，但服务器未返回登录信息，请登录");

    explicit RegisterController(QObject *parent = nullptr);

    framework::Observable<bool> agreementChecked{true};
    void changeChecked(bool value) { agreementChecked.set(value); }

protected:
    QString checkBeforeEmail() const override;
    bool submitted(const QJsonObject &data) override;
};

void registerBinding();
