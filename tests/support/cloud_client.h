#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QNetworkAccessManager>
#include <QPair>
#include <QString>

namespace localcloud::test {

using Headers = QList<QPair<QByteArray, QByteArray>>;

struct HttpReply
{
    int status = 0;
    QByteArray body;
    QJsonValue json;                        // the body when it is a JSON object
    QHash<QByteArray, QByteArray> headers;  // lower-case names
};

// Blocking HTTP calls against the service under test, over real sockets.
class CloudClient
{
public:
    explicit CloudClient(QString baseUrl) : m_base(std::move(baseUrl)) {}

    HttpReply get(const QString &pathOrUrl, const Headers &headers = {});
    HttpReply post(const QString &pathOrUrl, const QJsonObject &body, const Headers &headers = {});
    HttpReply postRaw(const QString &pathOrUrl, const QByteArray &body, const Headers &headers = {});
    HttpReply put(const QString &url, const QByteArray &body, const Headers &headers = {});

    // Signs in an existing account by solving the captcha through the development endpoint.
    QString signIn(const QString &email, const QString &password);
    // Links the account's drive through the QR flow (confirmed through the development endpoints)
    // and returns {access token, drive id}.
    QPair<QString, QString> linkDrive(const QString &token);

    // Arms a fault of the service for the next `count` requests whose path starts with `path`:
    // `kind` and `details` as POST /dev/faults takes them. True when the service took it.
    bool armFault(const QString &kind, const QString &path, int count = 1, QJsonObject details = {});
    bool clearFaults();

private:
    HttpReply send(const QString &pathOrUrl, const QByteArray &verb, const QByteArray &body, const Headers &headers);

    QNetworkAccessManager m_nam;
    QString m_base;
};

Headers tokenHeader(const QString &token);
Headers bearer(const QString &accessToken);

} // namespace localcloud::test
