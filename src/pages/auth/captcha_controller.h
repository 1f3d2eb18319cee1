#pragma once

#include "framework/controller.h"
#include "framework/observable.h"

#include <QCoroTask>
#include <QImage>
#include <QJsonObject>

class CancelToken;
class Logger;

// The captcha half that sign-in, registration and password reset share: the picture's state,
// its request, and what the captcha dialog asks of the page's controller.
class CaptchaController : public framework::Controller
{
    Q_OBJECT
public:
    using Controller::Controller;

    framework::Observable<bool> isFetchingCaptcha{false};
    framework::Observable<bool> captchaLoading{false};
    framework::Observable<bool> captchaFailed{false};
    framework::Observable<QString> captchaImage;

    // The picture of a captcha data URL (Base64 after the first ","); null when it is not one.
    static QImage decodeCaptcha(const QString &dataUrl);

    // A new picture, asked for from inside the dialog.
    void refreshCaptcha();
    // True while the dialog's confirm button has its request running.
    virtual const framework::Observable<bool> &captchaConfirmBusy() const = 0;
    // The dialog closed, in any way.
    virtual void captchaDialogClosed() = 0;

protected:
    virtual void requestCaptcha() = 0;
    // Posts the captcha request and sets the picture's state from its outcome; true on success.
    QCoro::Task<bool> fetchCaptcha(QString path, QJsonObject body, CancelToken *cancelToken, const Logger *log);
};
