#pragma once

#include "utils/dio/dio_method.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QUrl>
#include <QVariantMap>

#include <utility>
#include <variant>

// A request body: nothing, a JSON object, or raw bytes sent as they are (the drive upload).
using RequestData = std::variant<std::monostate, QJsonObject, QByteArray>;

// Everything about one request. Callers fill `extra` (target, public, removeContentTypeHeader,
// aliYunDriveDownload, ownErrorMessage: the caller shows the failure's message itself, or not);
// the client and its interceptor fill the rest.
struct RequestOptions
{
    static inline const QByteArray JsonContentType = QByteArrayLiteral("application/json; charset=utf-8");

    RequestOptions() = default;
    explicit RequestOptions(QVariantMap extraValues)
        : extra(std::move(extraValues))
    {
    }

    QVariantMap extra;
    DioMethod method = DioMethod::get;
    QString baseUrl;
    QString path;
    QVariantMap queryParameters;
    RequestData data;
    bool rawResponse = false;

    // Header names compare without regard to case, as in HTTP.
    void setHeader(const QByteArray &name, const QByteArray &value);
    void removeHeader(const QByteArray &name);
    const QList<std::pair<QByteArray, QByteArray>> &headers() const { return m_headers; }

    // True when `key` is present with a value other than null.
    bool hasExtra(const QString &key) const;
    bool extraIsTrue(const QString &key) const;
    QString target() const { return extra.value(QStringLiteral("target")).toString(); }
    bool isDriveRequest() const { return target() == QStringLiteral("aliYunDrive"); }

    // The address: a relative path joined to the base address, an absolute one as it is,
    // with the query parameters appended.
    QUrl uri() const;
    // The address for logs: without its query when that carries a credential.
    QString loggableUri() const;

private:
    QList<std::pair<QByteArray, QByteArray>> m_headers;
};
