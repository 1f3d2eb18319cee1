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
#include "utils/dio/request_body.h"
#include "utils/dio_util.h"
#include "utils/toast_util.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QPointer>

namespace {
const Logger s_log("SplashController");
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
    if (!storage().isCredentialsReady()) {
        auto credentials = qCoro(&storage(), &SettingsStore::credentialsReady);
        co_await std::move(credentials);
    }
    if (!self)
        co_return;
    const QString token = Settings::token.get();
    const QVariantMap query = token.isEmpty() ? QVariantMap() : RequestBody::map(QStringLiteral("token"), token);
    QJsonObject data;
    try {
        auto request = DioUtil::instance().request(QStringLiteral("/status"), DioMethod::get, query, RequestData(),
                                                   nullptr, publicRequest());
        const DioBody reply = co_await std::move(request);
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
        showUpdateDialog(versions->name, versions->minCode > VersionCode, [self, data] {
            if (!self)
                return;
            self->isChecking.set(false);
            self->proceed(data);
        });
        co_return;
    }
    auto proceeding = proceed(data);
    co_await std::move(proceeding);
}

QCoro::Task<> SplashController::proceed(QJsonObject data)
{
    QPointer<SplashController> self(this);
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
    auto pause = QCoro::sleepFor(std::chrono::seconds(1));
    co_await std::move(pause);
    if (self)
        framework::Navigation::offNamed(QStringLiteral("/home"));
}

void SplashController::showUpdateDialog(const QString &versionName, bool forced, std::function<void()> onClosed)
{
    auto *dialog = new UpdateDialog(versionName, forced, WindowOperations::mainWindow());
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, onClosed = std::move(onClosed)] {
        dialog->deleteLater();
        onClosed();
    });
    dialog->open();
}

void SplashController::showContactDialog()
{
    ContactDialog::open(WindowOperations::mainWindow());
}

void splashBinding()
{
    framework::registry().lazyPut<SplashController>([] { return new SplashController; });
}
