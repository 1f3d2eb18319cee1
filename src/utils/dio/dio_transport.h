#pragma once

#include "utils/dio/dio_response.h"
#include "utils/dio/reply_watch.h"
#include "utils/dio/request_options.h"

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QPointer>

class CancelToken;

// Puts finished requests on the wire through one QNetworkAccessManager and turns what comes
// back into a reply or a request error.
class DioTransport
{
public:
    static constexpr int MaxRedirects = 5;

    void setTimeouts(DioTimeouts timeouts) { m_timeouts = timeouts; }
    DioTimeouts timeouts() const { return m_timeouts; }

    // The reply when its status is 200–299; otherwise throws DioException: time-outs,
    // cancellation, bad status (the reply attached) or a transport failure (kind unknown).
    QCoro::Task<DioResponse> send(RequestOptions options, QPointer<CancelToken> cancel);
    // Closes every connection and ends the network manager's own thread; a later request starts
    // it again.
    void stopNetworkThread() { m_network.clearConnectionCache(); }

private:
    QNetworkReply *start(const RequestOptions &options);
    // `received` holds what a raw download took in before the reply finished.
    DioResponse finish(QNetworkReply *reply, const RequestOptions &options, ReplyWatch::Abort abort,
                       QByteArray received) const;

    QNetworkAccessManager m_network;
    DioTimeouts m_timeouts;
};
