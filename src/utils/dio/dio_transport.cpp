#include "utils/dio/dio_transport.h"

#include "utils/dio/cancel_token.h"
#include "utils/dio/dio_exception.h"

#include <QCoroNetworkReply>
#include <QJsonDocument>

#include <memory>

namespace {
using Kind = DioException::Kind;

QNetworkRequest networkRequest(const RequestOptions &options)
{
    QNetworkRequest request(options.uri());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(DioTransport::MaxRedirects);
    for (const auto &[name, value] : options.headers())
        request.setRawHeader(name, value);
    return request;
}

// Methods that carry a body send an empty one when the caller gave none, so the server sees
// "Content-Length: 0" rather than having to guess.
std::optional<QByteArray> body(const RequestOptions &options)
{
    if (const auto *object = std::get_if<QJsonObject>(&options.data))
        return QJsonDocument(*object).toJson(QJsonDocument::Compact);
    if (const auto *bytes = std::get_if<QByteArray>(&options.data))
        return *bytes;
    switch (options.method) {
    case DioMethod::post:
    case DioMethod::put:
    case DioMethod::patch:
        return QByteArray();
    default:
        return std::nullopt;
    }
}

bool isRedirectFailure(QNetworkReply::NetworkError error)
{
    return error == QNetworkReply::TooManyRedirectsError || error == QNetworkReply::InsecureRedirectError;
}

struct ReplyDeleter
{
    void operator()(QNetworkReply *reply) const
    {
        reply->disconnect();
        reply->deleteLater();
    }
};

// A raw download is taken in as it arrives: the network thread hands over at most PieceBytes at a
// time and each piece is copied in a turn of the event loop of its own. Read whole at the end, a
// file of megabytes would hold the UI thread for one long copy.
constexpr qint64 PieceBytes = 256 * 1024;
constexpr qint64 LargestReservation = 64 * 1024 * 1024;

void takeInAsItArrives(QNetworkReply *reply, QByteArray *received)
{
    reply->setReadBufferSize(PieceBytes);
    QObject::connect(reply, &QIODevice::readyRead, reply, [reply, received] {
        if (received->isEmpty()) {
            const qint64 size = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
            if (size > 0 && size <= LargestReservation)
                received->reserve(size);
        }
        received->append(reply->readAll());
    });
}
} // namespace

QNetworkReply *DioTransport::start(const RequestOptions &options)
{
    const QNetworkRequest request = networkRequest(options);
    if (options.method == DioMethod::head)
        return m_network.head(request);
    const std::optional<QByteArray> data = body(options);
    const QByteArray verb = dioMethodVerb(options.method);
    return data ? m_network.sendCustomRequest(request, verb, *data) : m_network.sendCustomRequest(request, verb);
}

QCoro::Task<DioResponse> DioTransport::send(RequestOptions options, QPointer<CancelToken> cancel)
{
    if (cancel && cancel->isCancelled())
        throw DioException(Kind::cancel, options, QStringLiteral("request cancelled before sending: ") + cancel->reason());
    const std::unique_ptr<QNetworkReply, ReplyDeleter> reply(start(options));
    const ReplyWatch watch(reply.get(), m_timeouts, cancel.data());
    QByteArray received;
    if (options.rawResponse)
        takeInAsItArrives(reply.get(), &received);
    QNetworkReply *const pending = reply.get();
    co_await pending;
    co_return finish(reply.get(), options, watch.abortReason(), std::move(received));
}

DioResponse DioTransport::finish(QNetworkReply *reply, const RequestOptions &options, ReplyWatch::Abort abort,
                                 QByteArray received) const
{
    switch (abort) {
    case ReplyWatch::Abort::cancelled:
        throw DioException(Kind::cancel, options, QStringLiteral("request cancelled"));
    case ReplyWatch::Abort::connectTimeout:
        throw DioException(Kind::connectionTimeout, options,
                           QStringLiteral("the connection did not open within %1 ms").arg(m_timeouts.connect.count()));
    case ReplyWatch::Abort::receiveTimeout:
        throw DioException(Kind::receiveTimeout, options, QStringLiteral("no data received for %1 ms").arg(m_timeouts.receive.count()));
    case ReplyWatch::Abort::none:
        break;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QByteArray bytes = received.append(reply->readAll());
    const QNetworkReply::NetworkError error = reply->error();
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299) && !isRedirectFailure(error)) {
        // Error bodies are decoded even for raw downloads: the drive explains itself in JSON.
        throw DioException(Kind::badResponse, options, QStringLiteral("HTTP status %1").arg(status.toInt()))
            .withResponse({status.toInt(), DioBody::decoded(bytes)});
    }
    if (error != QNetworkReply::NoError)
        throw DioException(Kind::unknown, options, reply->errorString()).withNetworkError(error);
    return {status.toInt(), options.rawResponse ? DioBody::raw(bytes) : DioBody::decoded(bytes)};
}
