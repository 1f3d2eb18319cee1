#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <string>

namespace localcloud {

// A request's JSON object body with typed field readers. Every reader throws BadInput naming
// the field when it is missing (for required fields) or has the wrong type.
class JsonBody
{
public:
    // An empty body counts as {} only when allowEmpty is set.
    static JsonBody parse(const std::string &body, bool allowEmpty = false);

    QString text(const char *key) const;                          // required, non-empty
    std::optional<QString> optText(const char *key) const;        // absent or null: nullopt
    std::optional<qint64> optInteger(const char *key) const;
    bool optBool(const char *key, bool fallback) const;
    // An array of objects; absent or null: nullopt.
    std::optional<QJsonArray> optArray(const char *key) const;

private:
    explicit JsonBody(QJsonObject object) : m_object(std::move(object)) {}
    QJsonObject m_object;
};

} // namespace localcloud
