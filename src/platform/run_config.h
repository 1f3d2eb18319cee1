#pragma once

#include <QString>

// Addresses of the outside services and contact values: build settings that an environment
// variable can override for one run (LUMORA_ACCOUNT_SERVER, LUMORA_DRIVE_API,
// LUMORA_DOWNLOAD_PAGE).
namespace RunConfig {
QString accountServer();
QString driveApi();
QString downloadPage();
QString contactCoolapk();
QString contactQq();
QString contactWechat();
QString contactJike();
} // namespace RunConfig
