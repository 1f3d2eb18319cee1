// The "/status" reply's version fields, read apart from the rest of the controller so the reply
// parsing builds on its own.
#include "pages/splash/splash_controller.h"

#include <limits>

namespace {
// A number beyond int is a malformed reply, not a version (converting it would be undefined).
std::optional<int> number(const QJsonValue &value)
{
    const double d = value.toDouble();
    if (!value.isDouble() || !(d >= std::numeric_limits<int>::min() && d <= std::numeric_limits<int>::max()))
        return std::nullopt;
    return int(d);
}
} // namespace

std::optional<SplashController::Versions> SplashController::readVersions(const QJsonObject &data)
{
    const std::optional<int> code = number(data.value(QStringLiteral("versionCodeOfDeskTop")));
    const std::optional<int> minCode = number(data.value(QStringLiteral("minVersionCodeOfDeskTop")));
    if (!code || !minCode)
        return std::nullopt;
    return Versions{*code, *minCode, data.value(QStringLiteral("versionNameOfDeskTop")).toVariant().toString()};
}
