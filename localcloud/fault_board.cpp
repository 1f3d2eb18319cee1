#include "fault_board.h"

#include "http_util.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <httplib.h>

#include <memory>
#include <thread>

namespace localcloud {

namespace {

// The fault the pre-routing step took for the request this worker serves, for the step that
// shapes its reply. Both steps of one request run on the same worker thread.
thread_local std::optional<FaultBoard::Fault> t_replyFault;

QJsonValue withoutField(const QJsonValue &value, const QString &field)
{
    if (value.isArray()) {
        QJsonArray array;
        for (const QJsonValue &element : value.toArray())
            array.append(withoutField(element, field));
        return array;
    }
    if (!value.isObject())
        return value;
    QJsonObject object = value.toObject();
    object.remove(field);
    for (auto it = object.begin(); it != object.end(); ++it)
        it.value() = withoutField(it.value(), field);
    return object;
}

void replaceBody(httplib::Response &res, const std::string &body)
{
    res.body = body;
    res.headers.erase("Content-Length");
    res.set_header("Content-Length", std::to_string(body.size()));
}

void dropField(httplib::Response &res, const QString &field)
{
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(res.body));
    if (doc.isObject())
        replaceBody(res, QJsonDocument(withoutField(doc.object(), field).toObject()).toJson(QJsonDocument::Compact).toStdString());
}

// The reply's body as a provider, so a fault can shape how it goes out.
httplib::ContentProvider providerOf(httplib::Response &res)
{
    if (res.content_provider_)
        return res.content_provider_;
    auto body = std::make_shared<std::string>(std::move(res.body));
    res.body.clear();
    res.content_length_ = body->size();
    return [body](size_t offset, size_t length, httplib::DataSink &sink) {
        return sink.write(body->data() + offset, std::min(length, body->size() - offset));
    };
}

// The pieces a throttled reply is sent in.
constexpr size_t ThrottlePiece = 4096;

// The reply's body goes out at `bytesPerSecond`, a slow connection to the drive.
void throttle(httplib::Response &res, qint64 bytesPerSecond)
{
    httplib::ContentProvider inner = providerOf(res);
    res.content_provider_ = [inner, bytesPerSecond](size_t offset, size_t length, httplib::DataSink &sink) {
        httplib::DataSink slowed;
        slowed.is_writable = sink.is_writable;
        slowed.done = sink.done;
        slowed.write = [&sink, bytesPerSecond](const char *data, size_t size) {
            for (size_t sent = 0; sent < size; sent += ThrottlePiece) {
                const size_t piece = std::min(ThrottlePiece, size - sent);
                if (!sink.write(data + sent, piece))
                    return false;
                std::this_thread::sleep_for(std::chrono::microseconds(qint64(piece) * 1000000 / bytesPerSecond));
            }
            return true;
        };
        return inner(offset, length, slowed);
    };
}

// The reply goes out through a provider that stops after `afterBytes` bytes; a provider that
// fails makes the server close the connection with the body unfinished.
void cutAfter(httplib::Response &res, qint64 afterBytes)
{
    auto left = std::make_shared<qint64>(afterBytes);
    httplib::ContentProvider inner = providerOf(res);
    res.content_provider_ = [inner, left](size_t offset, size_t length, httplib::DataSink &sink) {
        if (*left <= 0)
            return false;
        httplib::DataSink limited;
        limited.is_writable = sink.is_writable;
        limited.done = sink.done;
        limited.write = [&sink, left](const char *data, size_t size) {
            const size_t taken = std::min<size_t>(size, size_t(*left));
            *left -= qint64(taken);
            return sink.write(data, taken) && taken == size;
        };
        return inner(offset, length, limited);
    };
}

void check(bool ok, const char *what)
{
    if (!ok)
        throw BadInput(QString::fromLatin1(what));
}

} // namespace

void FaultBoard::arm(const Fault &fault)
{
    check(fault.pathPrefix.startsWith(u'/'), "path must start with /");
    check(fault.count >= 1 && fault.count <= MaxCount, "count must be 1 to 1000");
    check(fault.delayMs >= 0 && fault.delayMs <= MaxDelayMs, "delayMs must be 0 to 60000");
    check(fault.afterBytes >= 0, "afterBytes must not be negative");
    check(fault.status >= 100 && fault.status <= 599, "status must be 100 to 599");
    check(fault.body.size() <= MaxBodyBytes, "body must be at most 64 KiB");
    check(fault.kind != Kind::DropField || !fault.field.isEmpty(), "field is required");
    check(fault.kind != Kind::Throttle || fault.bytesPerSecond >= 1024, "bytesPerSecond must be at least 1024");
    std::lock_guard lock(m_mutex);
    check(m_faults.size() < MaxArmed, "too many faults are armed");
    m_faults.append(fault);
}

int FaultBoard::clear()
{
    std::lock_guard lock(m_mutex);
    const int armed = int(m_faults.size());
    m_faults.clear();
    return armed;
}

std::optional<FaultBoard::Fault> FaultBoard::take(const std::string &target)
{
    const QString requested = QString::fromStdString(target);
    std::lock_guard lock(m_mutex);
    for (qsizetype i = 0; i < m_faults.size(); ++i) {
        Fault &fault = m_faults[i];
        if (!requested.startsWith(fault.pathPrefix))
            continue;
        const Fault taken = fault;
        if (--fault.count == 0)
            m_faults.removeAt(i);
        return taken;
    }
    return std::nullopt;
}

void FaultBoard::install(httplib::Server &http)
{
    http.set_pre_routing_handler([this](const httplib::Request &req, httplib::Response &res) {
        t_replyFault.reset();
        // The development endpoints stay reachable, so a test can always clear what it armed.
        if (req.path.rfind("/dev/", 0) == 0)
            return httplib::Server::HandlerResponse::Unhandled;
        const std::optional<Fault> fault = take(req.target);
        if (!fault)
            return httplib::Server::HandlerResponse::Unhandled;
        switch (fault->kind) {
        case Kind::Delay:
            std::this_thread::sleep_for(std::chrono::milliseconds(fault->delayMs));
            return httplib::Server::HandlerResponse::Unhandled;
        case Kind::Status:
            res.status = fault->status;
            res.set_content(fault->body.toStdString(), "application/json;charset=UTF-8");
            return httplib::Server::HandlerResponse::Handled;
        case Kind::Malformed:
            res.status = 200;
            res.set_content("{\"code\":200,\"data\":{\"url\"", "application/json;charset=UTF-8");
            return httplib::Server::HandlerResponse::Handled;
        case Kind::Expire:
            sendDriveError(res, 403, QStringLiteral("AccessDenied"), QStringLiteral("Request has expired."));
            return httplib::Server::HandlerResponse::Handled;
        case Kind::Reset:
        case Kind::DropField:
        case Kind::Throttle:
            t_replyFault = fault;
            return httplib::Server::HandlerResponse::Unhandled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    http.set_post_routing_handler([](const httplib::Request &, httplib::Response &res) {
        if (!t_replyFault)
            return;
        const Fault fault = *t_replyFault;
        t_replyFault.reset();
        if (fault.kind == Kind::DropField)
            dropField(res, fault.field);
        else if (fault.kind == Kind::Throttle)
            throttle(res, fault.bytesPerSecond);
        else
            cutAfter(res, fault.afterBytes);
    });
}

} // namespace localcloud
