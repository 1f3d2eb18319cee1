#pragma once

#include "framework/controller.h"
#include "framework/observable.h"

#include <QCoroTask>
#include <QJsonObject>

#include <functional>
#include <optional>

// The start-up check: asks the account server for the desktop version and whether the stored
// sign-in is still valid, then offers an update, goes home, offers sign-in, or offers a retry.
class SplashController : public framework::Controller
{
    Q_OBJECT
public:
    static constexpr int VersionCode = 2;
    static inline const QString CredentialsUnreadableMessage =
        QStringLiteral("已保存的登录信息无法解密（系统密钥服务不可用，或其中的密钥已删除），请重新登录");

    struct Versions
    {
        int code = 0;
        int minCode = 0;
        QString name;
    };

    using Controller::Controller;

    framework::Observable<bool> isChecking{true};
    framework::Observable<bool> needLogin{false};
    framework::Observable<bool> connectFailed{false};

    void onReady() override;
    void retry();
    // Forgets the drive; the sign-in token stays.
    static void resetData();
    // Runs `onClosed` when the dialog closes; a forced one never does. Nothing waits on the
    // dialog, so a run that ends while it shows leaves no pending work behind.
    static void showUpdateDialog(const QString &versionName, bool forced, std::function<void()> onClosed);
    static void showContactDialog();
    // The version numbers of a "/status" reply; nullopt when they are missing or not numbers.
    static std::optional<Versions> readVersions(const QJsonObject &data);

private:
    QCoro::Task<> check();
    // After the version check: to the sign-in or, signed in, on to the home window.
    QCoro::Task<> proceed(QJsonObject data);
    void fail(const QString &error);
};

void splashBinding();
