#include "utils/dio_util.h"

#include "platform/run_config.h"

#include <QCoreApplication>

DioUtil &DioUtil::instance()
{
    static DioUtil *const s_instance = [] {
        // The network manager's thread is stopped while the application still exists: left
        // running, an event reaching it after the application is gone crashes the exit.
        qAddPostRoutine([] { s_instance->m_transport.stopNetworkThread(); });
        return new DioUtil;
    }();
    return *s_instance;
}

DioUtil::DioUtil()
    : m_interceptors(*this)
{
}

QCoro::Task<DioBody> DioUtil::request(QString path, DioMethod method, QVariantMap params, RequestData data,
                                      CancelToken *cancelToken, std::optional<RequestOptions> options)
{
    RequestOptions request = options.value_or(RequestOptions());
    request.method = method;
    request.baseUrl = RunConfig::accountServer();
    request.path = std::move(path);
    request.queryParameters = std::move(params);
    request.data = std::move(data);
    if (!std::holds_alternative<std::monostate>(request.data))
        request.setHeader("content-type", RequestOptions::JsonContentType);
    QPointer<CancelToken> cancel(cancelToken ? cancelToken : &m_defaultCancelToken);

    auto intercepting = m_interceptors.onRequest(request);
    co_await std::move(intercepting);
    DioResponse response;
    try {
        auto sending = sendRenewingToken(request, cancel);
        response = co_await std::move(sending);
    } catch (const DioException &error) {
        m_interceptors.onError(error);
        throw;
    }
    m_interceptors.onResponse(request, response);
    co_return response.body;
}

QCoro::Task<DioResponse> DioUtil::sendRenewingToken(RequestOptions &request, QPointer<CancelToken> cancel)
{
    try {
        auto sending = m_transport.send(request, cancel);
        co_return co_await std::move(sending);
    } catch (const DioException &error) {
        if (!m_interceptors.isRefusedAccessToken(request, error))
            throw;
    }
    auto renewing = m_interceptors.renewAccessToken(request);
    co_await std::move(renewing);
    auto resending = m_transport.send(request, cancel);
    co_return co_await std::move(resending);
}
