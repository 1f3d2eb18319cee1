/*
 * Sends HTTP requests to a server and waits for each answer, so test code can read as a plain
 * sequence of calls. The verb helpers all end in send, which runs a local event loop until the
 * reply finishes. signIn and linkDrive chain several requests, each step using a value from an
 * earlier answer.
 */
#include "cloud_client.h"

#include <QBuffer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QTest>

namespace localcloud::test {

HttpReply CloudClient::send(const QString &pathOrUrl, const QByteArray &verb, const QByteArray &body, const Headers &headers)
{
    // A path is joined to the base address, while text starting with "http" is used whole.
    QNetworkRequest request(QUrl(pathOrUrl.startsWith("http") ? pathOrUrl : m_base + pathOrUrl));
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    QBuffer buffer;
    buffer.setData(body);
    QNetworkReply *reply = m_nam.sendCustomRequest(request, verb, &buffer);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Other events of this thread are still handled while waiting. The buffer lives on the stack,
    // and waiting here keeps it alive until the upload is over.
    loop.exec();
    HttpReply out;
    // Without any HTTP response the attribute is empty and the status becomes 0. A body that is
    // not a JSON object gives an empty `json`, with the raw bytes still in `body`.
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.body = reply->readAll();
    out.json = QJsonDocument::fromJson(out.body).object();
    // Names are stored in lower case, so look them up that way.
    for (const auto &[name, value] : reply->rawHeaderPairs())
        out.headers.insert(name.toLower(), value);
    reply->deleteLater();
    return out;
}

HttpReply CloudClient::get(const QString &pathOrUrl, const Headers &headers)
{
    return send(pathOrUrl, "GET", {}, headers);
}

HttpReply CloudClient::post(const QString &pathOrUrl, const QJsonObject &body, const Headers &headers)
{
    Headers withType = headers;
    // Appended last, and setRawHeader replaces earlier values, so this type wins over a
    // Content-Type from the caller.
    withType.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json; charset=utf-8")));
    return send(pathOrUrl, "POST", QJsonDocument(body).toJson(QJsonDocument::Compact), withType);
}

HttpReply CloudClient::postRaw(const QString &pathOrUrl, const QByteArray &body, const Headers &headers)
{
    return send(pathOrUrl, "POST", body, headers);
}

HttpReply CloudClient::put(const QString &url, const QByteArray &body, const Headers &headers)
{
    return send(url, "PUT", body, headers);
}

// Requests the captcha first, then reads its code back through the /dev route and logs in with it.
// No step checks for failure; a missing value reads as empty, so a failed login returns an empty
// token.
QString CloudClient::signIn(const QString &email, const QString &password)
{
    post("/captchaImageForLogin", {{"userEmail", email}, {"userPassword", password}});
    const QString code = get("/dev/captcha?userEmail=" + email).json["data"]["code"].toString();
    const HttpReply login = post("/login", {{"userEmail", email}, {"userPassword", password}, {"code", code}});
    return login.json["data"]["token"].toString();
}

// The session token goes with the first and the callback request; the access token gained there
// authorises only the drive query. The confirm call comes before the status is read for its
// authCode.
QPair<QString, QString> CloudClient::linkDrive(const QString &token)
{
    const QString sid = get("/aliYunDriveQrcode", tokenHeader(token)).json["data"]["sid"].toString();
    post("/dev/qr/" + sid + "/confirm", {});
    const QString authCode = get("/oauth/qrcode/" + sid + "/status").json["authCode"].toString();
    const QString accessToken = get("/aliYunDriveCallback?code=" + authCode, tokenHeader(token)).json["data"]["accessToken"].toString();
    const QString driveId = post("/adrive/v1.0/user/getDriveInfo", {}, bearer(accessToken)).json["default_drive_id"].toString();
    return {accessToken, driveId};
}

// The three named arguments overwrite equal keys in `details`. Success is judged by the "code" in
// the JSON body, not by the HTTP status.
bool CloudClient::armFault(const QString &kind, const QString &path, int count, QJsonObject details)
{
    details.insert("kind", kind);
    details.insert("path", path);
    details.insert("count", count);
    return post("/dev/faults", details).json["code"].toInt() == 200;
}

bool CloudClient::clearFaults()
{
    return post("/dev/faults/clear", {}).json["code"].toInt() == 200;
}

Headers tokenHeader(const QString &token)
{
    return {{"Token", "Bearer " + token.toUtf8()}};
}

Headers bearer(const QString &accessToken)
{
    return {{"Authorization", "Bearer " + accessToken.toUtf8()}};
}

} // namespace localcloud::test
