#include "pages/splash/splash_controller.h"

#include "app/window_operations.h"
#include "framework/navigation.h"
#include "framework/registry.h"
#include "pages/auth/public_request.h"
#include "pages/splash/contact_dialog.h"
#include "pages/splash/update_dialog.h"
#include "platform/logger.h"
#include "platform/settings.h"
#include "platform/settings_store.h"
#include "utils/dio_util.h"
#include "utils/toast_util.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QPointer>

namespace {
const Logger s_log("SplashController");

// Built outside the coroutine: brace-initialised maps inside coroutine bodies are not safe with
// the compiler in use.
QVariantMap statusQuery(const QString &token)
{
    if (token.isEmpty())
        return {};
    return {{QStringLiteral("token"), token}};
}

std::optional<int> number(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    return int(value.toDouble());
}
} // namespace

void SplashController::onReady()
{
    check();
}

void SplashController::retry()
{
    connectFailed.set(false);
    isChecking.set(true);
    check();
}

void SplashController::resetData()
{
    Settings::forgetDrive();
}

std::optional<SplashController::Versions> SplashController::readVersions(const QJsonObject &data)
{
    const std::optional<int> code = number(data.value(QStringLiteral("versionCodeOfDeskTop")));
    const std::optional<int> minCode = number(data.value(QStringLiteral("minVersionCodeOfDeskTop")));
    if (!code || !minCode)
        return std::nullopt;
    return Versions{*code, *minCode, data.value(QStringLiteral("versionNameOfDeskTop")).toVariant().toString()};
}

void SplashController::fail(const QString &error)
{
    s_log.severe(QStringLiteral("调用者发现异常：") + error);
    connectFailed.set(true);
    isChecking.set(false);
}

QCoro::Task<> SplashController::check()
{
    QPointer<SplashController> self(this);
    // The stored token reads as "not set" until its key is known, which takes at most the vault's
    // time-out whatever the Secret Service does.
    if (!storage().isCredentialsReady())
        co_await qCoro(&storage(), &SettingsStore::credentialsReady);
    if (!self)
        co_return;
    QJsonObject data;
    try {
        const DioBody reply = co_await DioUtil::instance().request(QStringLiteral("/status"), DioMethod::get,
                                                                   statusQuery(Settings::token.get()), {}, nullptr,
                                                                   publicRequest());
        data = reply.object().value(QStringLiteral("data")).toObject();
    } catch (const DioException &error) {
        if (self)
            fail(error.toString());
        co_return;
    }
    if (!self)
        co_return;
    const std::optional<Versions> versions = readVersions(data);
    if (!versions) {
        ToastUtil::showErrorMessage(QStringLiteral("版本信息有误"));
        fail(QStringLiteral("版本信息有误"));
        co_return;
    }
    if (versions->code > VersionCode) {
        co_await showUpdateDialog(versions->name, versions->minCode > VersionCode);
        if (!self)
            co_return;
        isChecking.set(false);
    }
    const QJsonValue valid = data.value(QStringLiteral("valid"));
    if (valid.isUndefined() || valid.isNull()) {
        isChecking.set(false);
        needLogin.set(true);
        // A token this run cannot decrypt is not known to be invalid: the drive stays linked
        // for the run that has the key again, and the user learns why the sign-in is asked for.
        if (storage().credentialsLost())
            ToastUtil::showErrorMessage(CredentialsUnreadableMessage);
        else
            resetData();
        co_return;
    }
    co_await QCoro::sleepFor(std::chrono::seconds(1));
    if (self)
        framework::Navigation::offNamed(QStringLiteral("/home"));
}

QCoro::Task<> SplashController::showUpdateDialog(QString versionName, bool forced)
{
    QPointer<UpdateDialog> dialog = new UpdateDialog(versionName, forced, WindowOperations::mainWindow());
    dialog->open();
    // Deleted only once it has said it finished, so the wait above is always resumed.
    co_await qCoro(dialog.data(), &QDialog::finished);
    if (dialog)
        dialog->deleteLater();
}

void SplashController::showContactDialog()
{
    ContactDialog::open(WindowOperations::mainWindow());
}

void splashBinding()
{
    framework::registry().lazyPut<SplashController>([] { return new SplashController; });
}
