#include "http_util.h"
#include "json_body.h"
#include "routes.h"
#include "services.h"

#include <QHash>
#include <QJsonObject>

#include <algorithm>

#include <httplib.h>

namespace localcloud {

namespace {

void requireLoopback(const httplib::Request &req)
{
    if (!isLoopback(req))
        throw DriveError(403, QStringLiteral("PermissionDenied"), QStringLiteral("Development endpoints answer loopback only."));
}

void sendCode(httplib::Response &res, const QString &code)
{
    if (code.isEmpty())
        throw DriveError(404, QStringLiteral("NotFound"), QStringLiteral("Nothing was issued for this e-mail."));
    sendEnvelope(res, QJsonObject{{"code", code}});
}

void qrStep(Services &s, const httplib::Request &req, httplib::Response &res)
{
    const QString sid = pathMatch(req, 1);
    const bool done = pathMatch(req, 2) == "scan" ? s.qr.scan(sid) : s.qr.confirm(sid);
    if (!done)
        throw DriveError(404, QStringLiteral("NotFound.QrCode"), QStringLiteral("The QR code cannot be found or has expired."));
    sendEnvelope(res, QJsonValue());
}

void revokeDrive(Services &s, const httplib::Request &req, httplib::Response &res)
{
    const std::optional<Account> account = s.accounts.find(queryParam(req, "userEmail"));
    if (!account)
        throw DriveError(404, QStringLiteral("NotFound.User"), QStringLiteral("No such account."));
    s.accounts.update(account->email, [](Account &a) { a.driveRevoked = a.driveLinked; });
    s.driveTokens.revokeDrive(account->driveId);
    sendEnvelope(res, QJsonValue());
}

void setVersion(Services &s, const httplib::Request &req, httplib::Response &res)
{
    const JsonBody body = JsonBody::parse(req.body);
    VersionBoard::Versions v = s.versions.get();
    v.code = int(body.optInteger("versionCode").value_or(v.code));
    v.minCode = int(body.optInteger("minVersionCode").value_or(v.minCode));
    v.name = body.optText("versionName").value_or(v.name);
    s.versions.set(v);
    sendEnvelope(res, QJsonObject{{"versionCode", v.code}, {"minVersionCode", v.minCode}, {"versionName", v.name}});
}

void setCapacity(Services &s, const httplib::Request &req, httplib::Response &res)
{
    const qint64 bytes = JsonBody::parse(req.body).optInteger("bytes").value_or(0);
    if (bytes < 0)
        throw BadInput(QStringLiteral("bytes must not be negative"));
    s.capacityBytes = bytes;
    sendEnvelope(res, QJsonObject{{"bytes", double(bytes)}});
}

void ageMailCodes(Services &s, const httplib::Request &req, httplib::Response &res)
{
    const qint64 seconds = JsonBody::parse(req.body).optInteger("seconds").value_or(0);
    if (seconds < 0)
        throw BadInput(QStringLiteral("seconds must not be negative"));
    sendEnvelope(res, QJsonObject{{"aged", s.challenges.ageMailCodes(std::chrono::seconds(seconds))}});
}

void setLoginReply(Services &s, const httplib::Request &req, httplib::Response &res)
{
    const QString shape = JsonBody::parse(req.body).text("shape");
    if (shape == QLatin1String("whole"))
        s.loginReply = Services::LoginReply::Whole;
    else if (shape == QLatin1String("withoutData"))
        s.loginReply = Services::LoginReply::WithoutData;
    else if (shape == QLatin1String("withoutToken"))
        s.loginReply = Services::LoginReply::WithoutToken;
    else
        throw BadInput(QStringLiteral("shape must be whole, withoutData or withoutToken"));
    sendEnvelope(res, QJsonObject{{"shape", shape}});
}

FaultBoard::Kind faultKind(const QString &name)
{
    static const QHash<QString, FaultBoard::Kind> kinds{
        {QStringLiteral("reset"), FaultBoard::Kind::Reset},         {QStringLiteral("delay"), FaultBoard::Kind::Delay},
        {QStringLiteral("status"), FaultBoard::Kind::Status},       {QStringLiteral("malformed"), FaultBoard::Kind::Malformed},
        {QStringLiteral("dropField"), FaultBoard::Kind::DropField}, {QStringLiteral("expire"), FaultBoard::Kind::Expire},
        {QStringLiteral("throttle"), FaultBoard::Kind::Throttle}};
    const auto it = kinds.constFind(name);
    if (it == kinds.constEnd())
        throw BadInput(QStringLiteral("kind must be reset, delay, status, malformed, dropField, expire or throttle"));
    return *it;
}

// {"kind","path","count"?,"delayMs"?,"afterBytes"?,"status"?,"body"?,"field"?,"bytesPerSecond"?}:
// arms a fault.
void armFault(Services &s, const httplib::Request &req, httplib::Response &res)
{
    const JsonBody body = JsonBody::parse(req.body);
    FaultBoard::Fault fault;
    fault.kind = faultKind(body.text("kind"));
    fault.pathPrefix = body.text("path");
    fault.count = int(std::clamp<qint64>(body.optInteger("count").value_or(1), 0, FaultBoard::MaxCount + 1));
    fault.delayMs = int(std::clamp<qint64>(body.optInteger("delayMs").value_or(0), -1, FaultBoard::MaxDelayMs + 1));
    fault.afterBytes = body.optInteger("afterBytes").value_or(0);
    fault.status = int(std::clamp<qint64>(body.optInteger("status").value_or(500), 0, 600));
    fault.body = body.optText("body").value_or(QString()).toUtf8();
    fault.field = body.optText("field").value_or(QString());
    fault.bytesPerSecond = body.optInteger("bytesPerSecond").value_or(0);
    s.faults.arm(fault);
    sendEnvelope(res, QJsonObject{{"armed", fault.count}});
}

} // namespace

void addDevRoutes(httplib::Server &http, Services &s)
{
    const auto route = [&s](void (*fn)(Services &, const httplib::Request &, httplib::Response &)) {
        return guarded(ErrorStyle::Drive, [&s, fn](const httplib::Request &req, httplib::Response &res) {
            requireLoopback(req);
            fn(s, req, res);
        });
    };
    http.Get("/dev/captcha", route([](Services &s, const httplib::Request &req, httplib::Response &res) {
        sendCode(res, s.challenges.lastCaptcha(queryParam(req, "userEmail")));
    }));
    http.Get("/dev/mail", route([](Services &s, const httplib::Request &req, httplib::Response &res) {
        sendCode(res, s.challenges.lastMailCode(queryParam(req, "userEmail")));
    }));
    http.Post(R"(/dev/qr/([^/]+)/(scan|confirm))", route(qrStep));
    http.Post("/dev/expireDriveTokens", route([](Services &s, const httplib::Request &, httplib::Response &res) {
        sendEnvelope(res, QJsonObject{{"expired", s.driveTokens.expireAll()}});
    }));
    http.Post("/dev/revokeDrive", route(revokeDrive));
    http.Post("/dev/version", route(setVersion));
    http.Post("/dev/capacity", route(setCapacity));
    http.Post("/dev/ageMailCodes", route(ageMailCodes));
    http.Post("/dev/loginReply", route(setLoginReply));
    http.Post("/dev/faults", route(armFault));
    http.Post("/dev/faults/clear", route([](Services &s, const httplib::Request &, httplib::Response &res) {
        sendEnvelope(res, QJsonObject{{"cleared", s.faults.clear()}});
    }));
}

} // namespace localcloud
