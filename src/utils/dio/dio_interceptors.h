#pragma once

#include "utils/dio/dio_exception.h"
#include "utils/dio/dio_response.h"
#include "utils/dio/request_options.h"

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class DioUtil;

// One drive access token renewal in flight; requests that need a token meanwhile wait for it.
class AccessTokenRenewal : public QObject
{
    Q_OBJECT
public:
    QString token;
    std::optional<QString> failure;

Q_SIGNALS:
    void finished();
};

// The client's one interceptor. Before a request: the account token, the drive's base address
// and a fresh drive access token. After it: the account server's reply envelope. On failure:
// exactly one message for the user, and back to sign-in when the account was rejected.
class DioInterceptors
{
public:
    // Seconds since 1970 with millisecond precision.
    using Clock = std::function<double()>;

    explicit DioInterceptors(DioUtil &client);

    // Finishes the options; throws DioException to fail the request without sending it.
    QCoro::Task<void> onRequest(RequestOptions &options);
    // Whether `error` is the drive refusing (401) the access token the request carried: its age
    // said it was fresh, but the drive ended it early.
    bool isRefusedAccessToken(const RequestOptions &options, const DioException &error) const;
    // Asks for a new drive access token whatever the stored one's age and puts it on the request.
    // Throws DioException as onRequest does when the renewal fails.
    QCoro::Task<void> renewAccessToken(RequestOptions &options);
    // Throws DioException to fail a request whose reply arrived.
    void onResponse(const RequestOptions &options, const DioResponse &response) const;
    // Logs the failure and shows its message (unless the request's caller shows it); the caller
    // passes the error on.
    void onError(const DioException &error) const;

    // Tests move time instead of waiting for it.
    void setClock(Clock clock) { m_clock = std::move(clock); }
    static double systemNow();

    // The message onError shows for this failure.
    static QString errorMessage(const DioException &error);

private:
    static void addAccountToken(RequestOptions &options);
    // "认证失败": back to the sign-in page with a reset player.
    static void leaveForSignIn();
    bool storedAccessTokenIsFresh() const;
    QCoro::Task<QString> refreshedAccessToken(RequestOptions options);
    QCoro::Task<QString> fetchedAccessToken(RequestOptions options);

    DioUtil &m_client;
    Clock m_clock = &DioInterceptors::systemNow;
    std::shared_ptr<AccessTokenRenewal> m_renewal;
};
