#include "json_body.h"

#include "http_util.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>

namespace localcloud {

namespace {

BadInput wrongType(const char *key, const char *expected)
{
    return BadInput(QStringLiteral("field \"%1\" must be %2").arg(QLatin1String(key), QLatin1String(expected)));
}

} // namespace

JsonBody JsonBody::parse(const std::string &body, bool allowEmpty)
{
    if (body.empty() && allowEmpty)
        return JsonBody({});
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(body), &error);
    if (error.error != QJsonParseError::NoError)
        throw BadInput(QStringLiteral("malformed JSON body: ") + error.errorString());
    if (!doc.isObject())
        throw BadInput(QStringLiteral("the body must be a JSON object"));
    return JsonBody(doc.object());
}

QString JsonBody::text(const char *key) const
{
    const std::optional<QString> value = optText(key);
    if (!value || value->isEmpty())
        throw BadInput(QStringLiteral("field \"%1\" is required").arg(QLatin1String(key)));
    return *value;
}

std::optional<QString> JsonBody::optText(const char *key) const
{
    const QJsonValue value = m_object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        throw wrongType(key, "a string");
    return value.toString();
}

std::optional<qint64> JsonBody::optInteger(const char *key) const
{
    const QJsonValue value = m_object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    const double number = value.toDouble(NAN);
    if (!value.isDouble() || std::trunc(number) != number || std::abs(number) > 9e15)
        throw wrongType(key, "an integer");
    return static_cast<qint64>(number);
}

bool JsonBody::optBool(const char *key, bool fallback) const
{
    const QJsonValue value = m_object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return fallback;
    if (!value.isBool())
        throw wrongType(key, "a boolean");
    return value.toBool();
}

std::optional<QJsonArray> JsonBody::optArray(const char *key) const
{
    const QJsonValue value = m_object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isArray())
        throw wrongType(key, "an array");
    return value.toArray();
}

} // namespace localcloud
