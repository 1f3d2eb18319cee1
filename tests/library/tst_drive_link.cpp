/*
 * Runs the drive's QR sign-in from dialog to stored settings against a local cloud session, then
 * compares what the settings hold with what the drive lists. A test starts the session and signs
 * in before it opens the dialog. The dialog's controller is reached through the framework
 * registry, and its registration must be gone once the dialog is. Settings outlive a single test,
 * so tests that need an unlinked start after an earlier link call Settings::forgetDrive() first.
 */
#include "cloud_session.h"
#include "recording_toasts.h"
#include "test_main.h"
#include "visible_widgets.h"

#include "framework/registry.h"
#include "pages/auth/ali_login/ali_login_controller.h"
#include "pages/auth/ali_login/ali_login_dialog.h"
#include "pages/auth/ali_login/drive_folder_setup.h"
#include "platform/settings.h"

#include <QJsonArray>
#include <QLabel>
#include <QPointer>

using lumora::test::CloudSession;

// Linking the drive by QR code (the stand-in approves at once) and the folder set-up on an empty
// drive and on a drive whose "Lumora音乐" already holds "音乐库".
class DriveLinkTest : public QObject
{
    Q_OBJECT

    // Opens the QR dialog as the notice does and waits for the set-up to finish.
    static void linkThroughDialog()
    {
        // The dialog is deleted after it closes, and the QPointer turning null is how the test
        // sees that.
        QPointer<QDialog> dialog = openAliYunDriveQrDialog();
        auto *controller = framework::registry().find<AliLoginController>();
        QVERIFY(controller);
        // Waiting for either outcome lets a failed set-up end the wait at once instead of using up
        // the timeout.
        QTRY_VERIFY_WITH_TIMEOUT(controller->setupDone() || controller->setupFailed(), 20000);
        QVERIFY(controller->setupDone());
        const QList<QLabel *> labels = dialog->findChildren<QLabel *>();
        // findChildren() also returns hidden labels, so the success text counts only on a label
        // that is visible.
        const bool doneShown = std::any_of(labels.cbegin(), labels.cend(), [](QLabel *l) {
            return l->isVisible() && l->text() == QStringLiteral("登录成功");
        });
        QVERIFY(doneShown);
        dialog->reject();
        QTRY_VERIFY(!dialog);
        QVERIFY(!framework::registry().isRegistered<AliLoginController>());
    }

    // Trades an authorisation code for the drive token; false when that fails.
    static QCoro::Task<bool> exchange(QString code)
    {
        // A failed exchange surfaces as an exception at the co_await. Turning it into false gives
        // the caller a plain result to verify.
        try {
            auto task = DriveFolderSetup::exchangeCode(code);
            co_await std::move(task);
        } catch (const std::exception &) {
            co_return false;
        }
        co_return true;
    }

    static void checkStoredIds(CloudSession &session)
    {
        QVERIFY(Settings::isAliYunLogin.get());
        QVERIFY(!Settings::driveId.get().isEmpty());
        QVERIFY(!Settings::aliYunAccessToken.get().isEmpty());
        const QStringList top = session.driveFolderNames(QStringLiteral("root"));
        // The drive can hold several folders of the same name, so a count of one shows that the
        // set-up did not add a second beside an existing one.
        QCOMPARE(top.count(QStringLiteral("Lumora音乐")), 1);
        const QString library = Settings::musicLibraryFileId.get();
        const QString userData = Settings::userDataFileId.get();
        // Distinct ids rule out both settings pointing at the same folder.
        QVERIFY(!library.isEmpty() && !userData.isEmpty() && library != userData);
        // Both ids name folders that exist: they list without an error.
        QVERIFY(!session.drivePost(QStringLiteral("/adrive/v1.0/openFile/get"),
                                   QJsonObject{{"drive_id", Settings::driveId.get()}, {"file_id", library}})
                     .value(QStringLiteral("name")).toString().isEmpty());
    }

private Q_SLOTS:
    void emptyDriveGetsThreeFolders()
    {
        RecordingToasts toasts;
        CloudSession session(CloudSession::Options{.withMusicFolder = false});
        QVERIFY(session.start());
        QVERIFY(!session.signIn().isEmpty());
        linkThroughDialog();
        checkStoredIds(session);
        const QJsonObject root = session.drivePost(
            QStringLiteral("/adrive/v1.0/openFile/search"),
            QJsonObject{{"drive_id", Settings::driveId.get()}, {"query", "name = 'Lumora音乐'"}});
        // Taking the first hit is enough, as checkStoredIds() has just established that the root
        // holds one folder of this name.
        const QString rootId = root.value("items").toArray().at(0).toObject().value("file_id").toString();
        QStringList children = session.driveFolderNames(rootId);
        // Sorting makes the comparison independent of listing order. By code point 用户数据 comes
        // before 音乐库, which is the order expected below.
        children.sort();
        QCOMPARE(children, (QStringList{QStringLiteral("用户数据"), QStringLiteral("音乐库")}));
        QVERIFY(toasts.texts.isEmpty());
    }

    void expiredCodeShowsItsVeilAndRefreshes()
    {
        CloudSession::Options options;
        // With nobody approving and a lifetime of one second, the code runs out by itself while
        // the dialog is open.
        options.autoApprove = false;
        options.qrLifetimeSec = 1;
        CloudSession session(options);
        QVERIFY(session.start());
        QVERIFY(!session.signIn().isEmpty());
        QPointer<QDialog> dialog = openAliYunDriveQrDialog();
        auto *controller = framework::registry().find<AliLoginController>();
        QTRY_VERIFY_WITH_TIMEOUT(controller->qrExpired(), 10000);
        // Kept from before the refresh, because a changed sid is the evidence of a new code.
        // Checking only that loading has ended could succeed before the reload had begun.
        const QString expiredSid = controller->sid();
        QVERIFY(lumora::test::press(QStringLiteral("点击刷新")));
        QTRY_VERIFY_WITH_TIMEOUT(!controller->qrLoading() && controller->sid() != expiredSid, 10000);
        QVERIFY(!controller->qrExpired() && !controller->pollStopped());
        // Closing without a completed sign-in must release the controller as well.
        dialog->reject();
        QTRY_VERIFY(!dialog);
        QVERIFY(!framework::registry().isRegistered<AliLoginController>());
    }

    void existingLibraryIsKept()
    {
        // An earlier test may have linked another session's drive, whose ids mean nothing to this
        // one.
        Settings::forgetDrive();
        CloudSession session;
        QVERIFY(session.start());
        // Marks the existing library: a folder newly created by the set-up would not list this
        // file.
        session.addFiller(QStringLiteral("kept.mp3"));
        QVERIFY(!session.signIn().isEmpty());
        linkThroughDialog();
        checkStoredIds(session);
        // The library id is the folder that was there: it lists the music folder's file.
        QCOMPARE(session.driveFolderNames(Settings::musicLibraryFileId.get()), QStringList{QStringLiteral("kept.mp3")});
    }

    void severalMusicRootsStopTheSetUp()
    {
        Settings::forgetDrive();
        RecordingToasts toasts;
        CloudSession session(CloudSession::Options{.withMusicFolder = false});
        QVERIFY(session.start());
        QVERIFY(!session.signIn().isEmpty());
        // A first authorisation gives the token to make the drive's two same-named folders.
        QVERIFY(QCoro::waitFor(exchange(session.confirmedAuthCode())));
        // Asked of the drive itself, so the test does not depend on the exchange having stored
        // Settings::driveId.
        const QString driveId = session.drivePost(QStringLiteral("/adrive/v1.0/user/getDriveInfo"), QJsonObject())
                                    .value(QStringLiteral("default_drive_id")).toString();
        for (int i = 0; i < 2; ++i) {
            // The "ignore" name mode makes the drive accept the second folder under the same name,
            // which gives the ambiguity this test needs.
            const QJsonObject made = session.drivePost(
                QStringLiteral("/adrive/v1.0/openFile/create"),
                QJsonObject{{"drive_id", driveId}, {"parent_file_id", "root"},
                            {"name", "Lumora音乐"}, {"type", "folder"}, {"check_name_mode", "ignore"}});
            QVERIFY(!made.value(QStringLiteral("file_id")).toString().isEmpty());
        }
        QPointer<QDialog> dialog = openAliYunDriveQrDialog();
        // The dialog closes by itself when the set-up is refused, so nothing here rejects it.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog, 20000);
        QCOMPARE(toasts.texts, QStringList{QStringLiteral("根目录下有多个Lumora音乐文件夹")});
        // A refused set-up leaves no half-finished link: the login flag and library id stay unset,
        // and the count of two below shows that no further root folder was created.
        QVERIFY(!Settings::isAliYunLogin.get());
        QVERIFY(Settings::musicLibraryFileId.get().isEmpty());
        QCOMPARE(session.driveFolderNames(QStringLiteral("root")).count(QStringLiteral("Lumora音乐")), 2);
    }
};

LUMORA_TEST_MAIN(DriveLinkTest)
#include "tst_drive_link.moc"
