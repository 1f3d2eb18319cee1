#include "utils/dio/dio_interceptors.h"

#include "framework/navigation.h"
#include "platform/logger.h"
#include "platform/run_config.h"
#include "platform/settings.h"
#include "utils/dio/dio_hooks.h"
#include "utils/dio_util.h"
#include "utils/toast_util.h"

#include <QCoroSignal>
#include <QDateTime>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>

namespace {
const Logger s_log("DioInterceptors");

using Kind = DioException::Kind;

const QString TargetKey = QStringLiteral("target");
const QString PublicKey = QStringLiteral("public");
const QString AuthenticationFailed = QStringLiteral("认证失败");

qint64 milliseconds(double seconds)
{
    return std::llround(seconds * 1000.0);
}

QString bodyText(const DioBody &body)
{
    if (body.json.isObject() || body.json.isArray()) {
        const QJsonDocument document = body.json.isObject() ? QJsonDocument(body.json.toObject())
                                                            : QJsonDocument(body.json.toArray());
        return QString::fromUtf8(document.toJson(QJsonDocument::Compact));
    }
    return QString::fromUtf8(body.bytes);
}

QString driveErrorMessage(const DioResponse &response)
{
    const QJsonValue code = response.body.object().value(QStringLiteral("code"));
    if (code.isUndefined() || code.isNull())
        return QStringLiteral("阿里云盘响应异常:") + QString::number(response.statusCode);
    const QString text = code.toVariant().toString();
    if (text == QStringLiteral("ForbiddenFileInTheRecycleBin"))
        return QStringLiteral("该文件已被移入回收站");
    if (text == QStringLiteral("NotFound.FileId"))
        return QStringLiteral("没有找到目标文件");
    if (text == QStringLiteral("ExceedCapacityForbidden"))
        return QStringLiteral("云盘空间已满");
    return QStringLiteral("阿里云盘响应异常:") + text;
}

bool isSocketFailure(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        return true;
    default:
        return false;
    }
}

bool isSignedOut(const DioException &error)
{
    return error.kind() == Kind::unknown && error.description().contains(AuthenticationFailed);
}

[[noreturn]] void failMalformed(const RequestOptions &options, const DioResponse &response)
{
    ToastUtil::showErrorMessage(QStringLiteral("未知错误"));
    throw DioException(Kind::unknown, options, QStringLiteral("malformed reply envelope")).withResponse(response);
}
} // namespace

DioInterceptors::DioInterceptors(DioUtil &client)
    : m_client(client)
{
}

double DioInterceptors::systemNow()
{
    return QDateTime::currentMSecsSinceEpoch() / 1000.0;
}

void DioInterceptors::addAccountToken(RequestOptions &options)
{
    const QString token = Settings::token.get();
    // Without a sign-in there is nothing to send: fail before the request leaves.
    if (token.isEmpty())
        throw DioException(Kind::unknown, options, QStringLiteral("not signed in"));
    options.setHeader("Token", "Bearer " + token.toUtf8());
}

QCoro::Task<void> DioInterceptors::onRequest(RequestOptions &options)
{
    if (!options.hasExtra(TargetKey) && !options.hasExtra(PublicKey))
        addAccountToken(options);
    if (!options.isDriveRequest())
        co_return;
    options.baseUrl = RunConfig::driveApi();
    if (options.extraIsTrue(PublicKey))
        co_return;
    if (options.extraIsTrue(QStringLiteral("removeContentTypeHeader")))
        options.removeHeader("content-type");
    else if (options.extraIsTrue(QStringLiteral("aliYunDriveDownload")))
        options.rawResponse = true;
    QString accessToken = Settings::aliYunAccessToken.get();
    if (!storedAccessTokenIsFresh()) {
        auto refreshing = refreshedAccessToken(options);
        accessToken = co_await std::move(refreshing);
    }
    options.setHeader("Authorization", "Bearer " + accessToken.toUtf8());
}

bool DioInterceptors::isRefusedAccessToken(const RequestOptions &options, const DioException &error) const
{
    const bool carriedToken = std::ranges::any_of(options.headers(), [](const auto &header) {
        return header.first.compare("authorization", Qt::CaseInsensitive) == 0;
    });
    return options.isDriveRequest() && carriedToken && error.kind() == Kind::badResponse && error.response()
        && error.response()->statusCode == 401;
}

QCoro::Task<void> DioInterceptors::renewAccessToken(RequestOptions &options)
{
    s_log.fine(QStringLiteral("云盘拒绝了未过期的 token，重新获取"));
    auto refreshing = refreshedAccessToken(options);
    const QString accessToken = co_await std::move(refreshing);
    options.setHeader("Authorization", "Bearer " + accessToken.toUtf8());
}

bool DioInterceptors::storedAccessTokenIsFresh() const
{
    const std::optional<double> obtainedAt = Settings::aliYunDriveTokenTime.value();
    if (!Settings::aliYunAccessToken.value() || !obtainedAt)
        return false;
    // Whole milliseconds on both sides, so a token exactly `lifetime` old compares equal.
    const qint64 age = milliseconds(m_clock()) - milliseconds(*obtainedAt);
    if (age > milliseconds(Settings::aliYunDriveExpiresIn.get())) {
        s_log.fine(QStringLiteral("token过期了"));
        return false;
    }
    return true;
}

QCoro::Task<QString> DioInterceptors::refreshedAccessToken(RequestOptions options)
{
    // Requests that find a renewal running share its outcome, so the server is asked once and an
    // ended authorisation is reported once however many requests ran into it.
    const std::shared_ptr<AccessTokenRenewal> running = m_renewal;
    if (running) {
        co_await qCoro(running.get(), &AccessTokenRenewal::finished);
        if (running->failure)
            throw DioException(Kind::unknown, options, *running->failure);
        co_return QString(running->token);
    }
    const auto renewal = std::make_shared<AccessTokenRenewal>();
    m_renewal = renewal;
    try {
        auto fetching = fetchedAccessToken(options);
        renewal->token = co_await std::move(fetching);
    } catch (const DioException &error) {
        renewal->failure = error.description();
    }
    m_renewal.reset();
    Q_EMIT renewal->finished();
    if (renewal->failure)
        throw DioException(Kind::unknown, options, *renewal->failure);
    // A copy: co_return moves from what it is given, and the waiters read the token after this.
    co_return QString(renewal->token);
}

QCoro::Task<QString> DioInterceptors::fetchedAccessToken(RequestOptions options)
{
    DioBody reply;
    try {
        auto request = m_client.request(QStringLiteral("/aliYunDriveAccessToken"), DioMethod::get);
        reply = co_await std::move(request);
    } catch (const DioException &error) {
        s_log.fine(QStringLiteral("调用者发现异常：") + error.toString());
        throw DioException(Kind::unknown, options, QStringLiteral("drive token refresh failed: ") + error.description());
    }
    const QJsonObject data = reply.object().value(QStringLiteral("data")).toObject();
    const double status = data.value(QStringLiteral("status")).toDouble();
    if (status == -1) {
        ToastUtil::showErrorMessage(QStringLiteral("请登录阿里云盘"));
        throw DioException(Kind::unknown, options, QStringLiteral("no drive linked to the account"));
    }
    if (status == -2) {
        // Said once: requests that come after the user was told fail without a word.
        if (Settings::isAliYunLogin.get()) {
            ToastUtil::showErrorMessage(QStringLiteral("授权已过期"));
            Settings::isAliYunLogin.set(false);
            DioHooks::driveAuthorisationExpired();
            ToastUtil::showAliYunDriveLoginNotice();
        }
        throw DioException(Kind::unknown, options, QStringLiteral("drive authorisation expired"));
    }
    const QString accessToken = data.value(QStringLiteral("accessToken")).toString();
    // A reply without a token must not replace the stored one with nothing.
    if (accessToken.isEmpty()) {
        ToastUtil::showErrorMessage(QStringLiteral("未知错误"));
        throw DioException(Kind::unknown, options, QStringLiteral("drive token reply without accessToken"));
    }
    Settings::aliYunAccessToken.set(accessToken);
    Settings::aliYunDriveExpiresIn.set(data.value(QStringLiteral("expiresIn")).toInteger());
    Settings::aliYunDriveTokenTime.set(m_clock());
    co_return accessToken;
}

void DioInterceptors::onResponse(const RequestOptions &options, const DioResponse &response) const
{
    if (response.statusCode != 200)
        throw DioException(Kind::unknown, options, QStringLiteral("HTTP status %1").arg(response.statusCode))
            .withResponse(response);
    if (options.hasExtra(TargetKey))
        return;
    if (!response.body.json.isObject())
        failMalformed(options, response);
    const QJsonObject envelope = response.body.object();
    const QJsonValue code = envelope.value(QStringLiteral("code"));
    if (!code.isDouble())
        failMalformed(options, response);
    const QString msg = envelope.value(QStringLiteral("msg")).toString();
    if (code.toDouble() >= 600) {
        ToastUtil::showErrorMessage(msg.isEmpty() ? QStringLiteral("未知错误") : msg);
        DioException refusal = DioException(Kind::unknown, options, msg).withResponse(response).withCode(code.toInt());
        // A dead sign-in is refused here, not in onError: it must still lead back to sign-in.
        if (isSignedOut(refusal))
            leaveForSignIn();
        throw refusal;
    }
    if (code.toDouble() == 500) {
        ToastUtil::showErrorMessage(QStringLiteral("服务异常"));
        throw DioException(Kind::unknown, options, msg).withResponse(response).withCode(500);
    }
}

void DioInterceptors::onError(const DioException &error) const
{
    s_log.fine(QStringLiteral("【错误拦截器】") + error.toString());
    if (error.request().isDriveRequest())
        s_log.fine(QStringLiteral("【阿里云盘错误拦截器】") + (error.response() ? bodyText(error.response()->body) : QStringLiteral("null")));
    if (!error.request().extraIsTrue(QStringLiteral("ownErrorMessage")))
        ToastUtil::showErrorMessage(errorMessage(error));
    if (isSignedOut(error))
        leaveForSignIn();
}

void DioInterceptors::leaveForSignIn()
{
    framework::Navigation::offAllNamed(QStringLiteral("/login"));
    DioHooks::resetPlayer();
}

QString DioInterceptors::errorMessage(const DioException &error)
{
    switch (error.kind()) {
    case Kind::connectionTimeout: return QStringLiteral("连接超时");
    case Kind::sendTimeout: return QStringLiteral("发送超时");
    case Kind::receiveTimeout: return QStringLiteral("响应超时");
    case Kind::cancel: return QStringLiteral("请求取消");
    case Kind::badResponse:
        if (error.request().isDriveRequest() && error.response())
            return driveErrorMessage(*error.response());
        return QStringLiteral("服务端异常");
    case Kind::unknown:
        break;
    }
    if (isSignedOut(error))
        return QStringLiteral("请重新登录");
    if (isSocketFailure(error.networkError()))
        return QStringLiteral("连接异常");
    if (error.networkError() == QNetworkReply::SslHandshakeFailedError)
        return QStringLiteral("网络异常");
    return QStringLiteral("未知错误");
}
