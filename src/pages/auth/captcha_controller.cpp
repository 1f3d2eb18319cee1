#include "pages/auth/captcha_controller.h"

#include "pages/auth/public_request.h"
#include "platform/logger.h"
#include "utils/dio_util.h"
#include "utils/toast_util.h"

#include <QPointer>

QImage CaptchaController::decodeCaptcha(const QString &dataUrl)
{
    const qsizetype comma = dataUrl.indexOf(u',');
    if (comma < 0)
        return QImage();
    return QImage::fromData(QByteArray::fromBase64(dataUrl.mid(comma + 1).toLatin1()));
}

void CaptchaController::refreshCaptcha()
{
    captchaLoading.set(true);
    requestCaptcha();
}

QCoro::Task<bool> CaptchaController::fetchCaptcha(QString path, QJsonObject body, CancelToken *cancelToken, const Logger *log)
{
    QPointer<CaptchaController> self(this);
    QString img;
    try {
        auto request = DioUtil::instance().request(path, DioMethod::post, QVariantMap(), body, cancelToken,
                                                   publicRequest());
        const DioBody reply = co_await std::move(request);
        img = reply.object().value(QStringLiteral("img")).toString();
        if (img.isEmpty())
            ToastUtil::showErrorMessage(QStringLiteral("验证码加载出错"));
    } catch (const DioException &error) {
        log->fine(QStringLiteral("调用者发现异常：") + error.toString());
    }
    if (!self)
        co_return false;
    isFetchingCaptcha.set(false);
    captchaLoading.set(false);
    captchaFailed.set(img.isEmpty());
    if (!img.isEmpty())
        captchaImage.set(img);
    co_return !img.isEmpty();
}
