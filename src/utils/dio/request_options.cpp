#include "utils/dio/request_options.h"

#include <QUrlQuery>

namespace {
bool isAbsolute(const QString &path)
{
    return path.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive)
        || path.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive);
}

QString joined(QString base, const QString &path)
{
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return path.startsWith(QLatin1Char('/')) ? base + path : base + QLatin1Char('/') + path;
}

// Keys and values are fully percent-encoded so that "+", "&" and "=" inside a value survive.
QString encodedQuery(const QVariantMap &parameters)
{
    QStringList items;
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it)
        items << QString::fromLatin1(QUrl::toPercentEncoding(it.key()) + '=' + QUrl::toPercentEncoding(it.value().toString()));
    return items.join(QLatin1Char('&'));
}

bool carriesCredential(const QUrl &url)
{
    // Signed upload and download addresses carry their signature ("sig", "x-oss-signature", …).
    static const QStringList sensitive{QStringLiteral("token"),     QStringLiteral("code"),
                                       QStringLiteral("password"),  QStringLiteral("sig"),
                                       QStringLiteral("auth_key"),  QStringLiteral("accesskey")};
    const auto items = QUrlQuery(url).queryItems();
    for (const auto &[key, value] : items) {
        for (const QString &word : sensitive) {
            if (key.contains(word, Qt::CaseInsensitive))
                return true;
        }
    }
    return false;
}
} // namespace

void RequestOptions::setHeader(const QByteArray &name, const QByteArray &value)
{
    removeHeader(name);
    m_headers.append({name, value});
}

void RequestOptions::removeHeader(const QByteArray &name)
{
    m_headers.removeIf([&](const auto &header) { return header.first.compare(name, Qt::CaseInsensitive) == 0; });
}

bool RequestOptions::hasExtra(const QString &key) const
{
    const auto it = extra.constFind(key);
    return it != extra.cend() && !it->isNull();
}

bool RequestOptions::extraIsTrue(const QString &key) const
{
    const QVariant value = extra.value(key);
    return value.typeId() == QMetaType::Bool && value.toBool();
}

QUrl RequestOptions::uri() const
{
    QUrl url(isAbsolute(path) ? path : joined(baseUrl, path));
    if (!queryParameters.isEmpty()) {
        const QString added = encodedQuery(queryParameters);
        url.setQuery(url.hasQuery() ? url.query(QUrl::FullyEncoded) + QLatin1Char('&') + added : added);
    }
    return url;
}

QString RequestOptions::loggableUri() const
{
    QUrl url = uri();
    if (carriesCredential(url))
        url.setQuery(QString());
    return url.toString(QUrl::RemoveUserInfo);
}
