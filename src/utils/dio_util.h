#pragma once

#include "utils/dio/cancel_token.h"
#include "utils/dio/dio_exception.h"
#include "utils/dio/dio_interceptors.h"
#include "utils/dio/dio_method.h"
#include "utils/dio/dio_response.h"
#include "utils/dio/dio_transport.h"
#include "utils/dio/request_options.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <optional>

// The program's one HTTP client. Every request to the account server and to the drive goes
// through `request` and through the one interceptor.
class DioUtil
{
public:
    // Created on first use, on the UI thread, and never destroyed.
    static DioUtil &instance();

    // The decoded reply body (JSON, or raw bytes for drive downloads), or throws DioException.
    // `params` become the query string; `data` is a JSON body or raw bytes. Without a cancel
    // handle the client's own one is used; the method always overrides the options' method.
    QCoro::Task<DioBody> request(QString path, DioMethod method, QVariantMap params = {}, RequestData data = {},
                                 CancelToken *cancelToken = nullptr,
                                 std::optional<RequestOptions> options = std::nullopt);

    DioInterceptors &interceptors() { return m_interceptors; }
    // Tests shorten the time-outs instead of waiting 15 s / 20 s.
    void setTimeouts(DioTimeouts timeouts) { m_transport.setTimeouts(timeouts); }
    DioTimeouts timeouts() const { return m_transport.timeouts(); }

private:
    DioUtil();
    // Sends the request; a drive access token that looked fresh but is refused is renewed once
    // and the request sent again.
    QCoro::Task<DioResponse> sendRenewingToken(RequestOptions &request, QPointer<CancelToken> cancel);

    DioTransport m_transport;
    DioInterceptors m_interceptors;
    CancelToken m_defaultCancelToken;
};
