#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QVariantMap>

// Request bodies and queries from alternating names and values, built by a plain call:
// RequestBody::json(QStringLiteral("drive_id"), driveId, QStringLiteral("file_id"), fileId).
// GCC 12 miscompiles brace-initialised lists inside coroutine bodies, so coroutines build what they
// send with these instead of writing `{{name, value}, ...}` themselves.
namespace RequestBody {

template <typename Object>
void insertFields(Object &)
{
}

template <typename Object, typename Value, typename... Rest>
void insertFields(Object &object, const QString &name, const Value &value, const Rest &...rest)
{
    object.insert(name, typename Object::mapped_type(value));
    insertFields(object, rest...);
}

template <typename... Fields>
QJsonObject json(const Fields &...fields)
{
    static_assert(sizeof...(Fields) % 2 == 0, "names and values alternate");
    QJsonObject body;
    insertFields(body, fields...);
    return body;
}

template <typename... Fields>
QVariantMap map(const Fields &...fields)
{
    static_assert(sizeof...(Fields) % 2 == 0, "names and values alternate");
    QVariantMap query;
    insertFields(query, fields...);
    return query;
}

// `into` with every field of `from` added, replacing a field of the same name.
QJsonObject merged(QJsonObject into, const QJsonObject &from);

} // namespace RequestBody
