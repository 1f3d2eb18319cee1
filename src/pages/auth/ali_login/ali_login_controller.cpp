#include "pages/auth/ali_login/ali_login_controller.h"

#include "components/collection_operate_components.h"
#include "framework/registry.h"
#include "pages/auth/ali_login/drive_folder_setup.h"
#include "platform/logger.h"
#include "utils/dio/request_body.h"
#include "utils/dio_util.h"
#include "utils/drive_files.h"
#include "utils/toast_util.h"

#include <QPointer>

namespace {
const Logger s_log("AliLoginController");

RequestOptions publicDriveOptions()
{
    return DriveFiles::driveOptions(RequestBody::map(QStringLiteral("public"), true));
}
} // namespace

void AliLoginController::onClose()
{
    pollStopped.set(true);
}

QCoro::Task<> AliLoginController::getQrcode()
{
    qrLoading.set(true);
    qrFailed.set(false);
    scanned.set(false);
    qrExpired.set(false);
    pollStopped.set(false);
    QPointer<AliLoginController> self(this);
    try {
        auto request = DioUtil::instance().request(QStringLiteral("/aliYunDriveQrcode"), DioMethod::get);
        const DioBody reply = co_await std::move(request);
        if (!self)
            co_return;
        const QJsonObject data = reply.object().value(QStringLiteral("data")).toObject();
        qrCodeUrl.set(data.value(QStringLiteral("qrCodeUrl")).toString());
        sid.set(data.value(QStringLiteral("sid")).toString());
        qrLoading.set(false);
    } catch (const DioException &error) {
        s_log.severe(QStringLiteral("调用者发现异常：") + error.toString());
        if (self) {
            qrLoading.set(false);
            qrFailed.set(true);
        }
        co_return;
    }
    getScanStatus();
}

QCoro::Task<> AliLoginController::getScanStatus()
{
    QPointer<AliLoginController> self(this);
    const quint64 serial = ++m_pollSerial;
    while (self && !pollStopped() && serial == m_pollSerial) {
        const QString path = QStringLiteral("/oauth/qrcode/") + sid() + QStringLiteral("/status");
        QJsonObject answer;
        try {
            auto request = DioUtil::instance().request(path, DioMethod::get, QVariantMap(), RequestData(), nullptr,
                                                       publicDriveOptions());
            const DioBody reply = co_await std::move(request);
            answer = reply.object();
        } catch (const DioException &error) {
            s_log.severe(QStringLiteral("调用者发现异常：") + error.toString());
            if (self && serial == m_pollSerial)
                pollStopped.set(true);
            co_return;
        }
        if (!self || pollStopped() || serial != m_pollSerial)
            co_return;
        const QString status = answer.value(QStringLiteral("status")).toString();
        if (status == QStringLiteral("WaitLogin"))
            continue;
        if (status == QStringLiteral("ScanSuccess")) {
            scanned.set(true);
            continue;
        }
        if (status == QStringLiteral("LoginSuccess")) {
            authorised.set(true);
            auto exchanging = getAccessTokenByCode(answer.value(QStringLiteral("authCode")).toString());
            co_await std::move(exchanging);
        } else if (status == QStringLiteral("QRCodeExpired")) {
            qrExpired.set(true);
            scanned.set(false);
        }
        co_return;
    }
}

QCoro::Task<> AliLoginController::getAccessTokenByCode(QString code)
{
    m_tokenObtained = false;
    auto setup = runSetup(true, code);
    co_await std::move(setup);
}

void AliLoginController::retrySetup()
{
    setupFailed.set(false);
    // The one-time code is spent once traded; then only the folder steps are run again.
    if (m_tokenObtained)
        runSetup(false, QString());
    else
        getScanStatus();
}

QCoro::Task<> AliLoginController::runSetup(bool exchange, QString code)
{
    // The set-up runs to its end even when the dialog closes; only the views need the controller.
    QPointer<AliLoginController> self(this);
    try {
        if (exchange) {
            auto exchanging = DriveFolderSetup::exchangeCode(code);
            co_await std::move(exchanging);
            if (self)
                m_tokenObtained = true;
        }
        auto settingUp = DriveFolderSetup::setUpFolders();
        const DriveFolderSetup::Outcome outcome = co_await std::move(settingUp);
        if (outcome == DriveFolderSetup::Outcome::SeveralRoots) {
            ToastUtil::showErrorMessage(QStringLiteral("根目录下有多个Lumora音乐文件夹"));
            if (self)
                Q_EMIT closeRequested();
            co_return;
        }
        if (self)
            setupDone.set(true);
        if (auto *collections = framework::registry().find<CollectionOperateComponents>())
            collections->getCollectionList();
    } catch (const std::exception &error) {
        s_log.severe(QStringLiteral("调用者发现异常：") + QString::fromUtf8(error.what()));
        if (self)
            setupFailed.set(true);
    }
}
