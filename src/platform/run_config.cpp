/*
 * Takes the service addresses from the environment, falling back to the build's values, while the
 * contact values come from the build alone. Nothing is cached: each call reads its variable again.
 */
#include "platform/run_config.h"

#include "build_config.h"

namespace {
QString setting(const char *variable, const char *buildValue)
{
    const QByteArray value = qgetenv(variable);
    // A variable set to nothing counts as unset, so it cannot blank out the build's value.
    return value.isEmpty() ? QString::fromUtf8(buildValue) : QString::fromUtf8(value);
}
} // namespace

QString RunConfig::accountServer() { return setting("LUMORA_ACCOUNT_SERVER", BuildConfig::accountServer); }
QString RunConfig::driveApi() { return setting("LUMORA_DRIVE_API", BuildConfig::driveApi); }
QString RunConfig::downloadPage() { return setting("LUMORA_DOWNLOAD_PAGE", BuildConfig::downloadPage); }
QString RunConfig::contactCoolapk() { return QString::fromUtf8(BuildConfig::contactCoolapk); }
QString RunConfig::contactQq() { return QString::fromUtf8(BuildConfig::contactQq); }
QString RunConfig::contactWechat() { return QString::fromUtf8(BuildConfig::contactWechat); }
QString RunConfig::contactJike() { return QString::fromUtf8(BuildConfig::contactJike); }
