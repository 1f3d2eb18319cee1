#include "signin_fixture.h"

#include "app/main_window.h"
#include "components/busy_button.h"
#include "framework/ui/navigator.h"
#include "pages/auth/login/captcha_dialog.h"
#include "pages/auth/login/code_cells_input.h"
#include "pages/auth/login/login_controller.h"
#include "pages/auth/login/login_page.h"
#include "platform/settings.h"
#include "platform/settings_store.h"
#include "test_main.h"
#include "utils/db_util.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>

using namespace signin::test;

class LoginTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<CloudFixture> m_cloud;

    static LoginPage *page(const WindowFixture &w) { return qobject_cast<LoginPage *>(w.window()->navigator()->currentPage()); }

    // Fills the form, asks for the captcha and types its answer; returns the open dialog.
    CaptchaDialog *reachCaptcha(LoginPage *login)
    {
        type(login->emailField(), Email);
        type(login->passwordField(), Password);
        click(login->loginButton());
        if (!QTest::qWaitFor([] { return topLevel<CaptchaDialog>() != nullptr; }, 5000))
            return nullptr;
        const QString code = m_cloud->client().get("/dev/captcha?userEmail=" + Email).json["data"]["code"].toString();
        CaptchaDialog *dialog = topLevel<CaptchaDialog>();
        type(dialog->cells()->editor(), code);
        return dialog;
    }

private Q_SLOTS:
    void initTestCase() { m_cloud = std::make_unique<CloudFixture>(); }
    void cleanupTestCase() { m_cloud.reset(); }
    void init() { forgetSignIn(); }

    void formChecks_data()
    {
        QTest::addColumn<bool>("agreement");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        const QString at40 = QString(31, u'a') + QStringLiteral("@mail.com"); // 40 characters
        QTest::newRow("agreement first") << false << QString() << QString() << "请阅读并勾选用户协议";
        QTest::newRow("no email") << true << QString() << "secret12" << "请输入邮箱";
        QTest::newRow("not an email") << true << "reader-at-example" << "secret12" << "邮箱格式不正确";
        QTest::newRow("40-character email") << true << at40 << "secret12" << QString();
        QTest::newRow("41-character email") << true << u'a' + at40 << "secret12" << "邮箱不能大于40个字符";
        QTest::newRow("no password") << true << Email << QString() << "请输入密码";
        QTest::newRow("6-character password") << true << Email << "abcdef" << "密码不能小于7位或大于20位";
        QTest::newRow("7-character password") << true << Email << "abcdefg" << QString();
        QTest::newRow("20-character password") << true << Email << QString(20, u'p') << QString();
        QTest::newRow("21-character password") << true << Email << QString(21, u'p') << "密码不能小于7位或大于20位";
    }

    void formChecks()
    {
        QFETCH(bool, agreement);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, message);
        QCOMPARE(LoginController::checkForm(agreement, email, password), message);
    }

    void uncheckedAgreementBlocksTheCaptchaRequest()
    {
        WindowFixture w(QStringLiteral("/login"));
        LoginPage *login = page(w);
        click(login->agreementBox());
        QVERIFY(!login->agreementBox()->isChecked());
        type(login->emailField(), Email);
        type(login->passwordField(), Password);
        click(login->loginButton());
        QTRY_VERIFY(toastsOf(w.window()).contains(QStringLiteral("请阅读并勾选用户协议")));
        QTest::qWait(200);
        QVERIFY(!topLevel<CaptchaDialog>());
    }

    void signInWithoutDrive()
    {
        Settings::aliYunAccessToken.set(QStringLiteral("old-drive-token"));
        WindowFixture w(QStringLiteral("/login"));
        CaptchaDialog *dialog = reachCaptcha(page(w));
        QVERIFY(dialog);
        QCOMPARE(page(w)->codeField()->text().size(), 4);
        click(dialog->submitButton());
        QTRY_COMPARE_WITH_TIMEOUT(w.route(), QStringLiteral("/home"), 5000);
        QVERIFY(!Settings::token.get().isEmpty());
        QCOMPARE(Settings::userEmail.get(), Email);
        QCOMPARE(Settings::userName.get(), Email);
        QVERIFY(!Settings::driveId.isSet());
        QCOMPARE(Settings::isAliYunLogin.get(), false);
        QVERIFY(storage().read(Settings::aliYunAccessToken.key()).isNull());

        // The next sign-in page offers the address used.
        w.window()->navigator()->clearAndPush(QStringLiteral("/login"));
        QCOMPARE(page(w)->emailField()->text(), Email);
    }

    void signInWithDrive()
    {
        m_cloud->linkDrive(m_cloud->signIn());
        WindowFixture w(QStringLiteral("/login"));
        CaptchaDialog *dialog = reachCaptcha(page(w));
        QVERIFY(dialog);
        QTest::keyClick(dialog->cells()->editor(), Qt::Key_Return); // Enter confirms, as the button does
        QTRY_COMPARE_WITH_TIMEOUT(w.route(), QStringLiteral("/home"), 5000);
        QVERIFY(Settings::driveId.isSet());
        QCOMPARE(Settings::musicLibraryFileId.get(), QStringLiteral("library-folder"));
        QCOMPARE(Settings::isAliYunLogin.get(), true);
        QVERIFY(QFile::exists(DbUtil::getDbFilePath()));
    }

    void closingTheDialogCancelsTheSignIn()
    {
        WindowFixture w(QStringLiteral("/login"));
        CaptchaDialog *dialog = reachCaptcha(page(w));
        QVERIFY(dialog);
        click(dialog->submitButton());
        QVERIFY(dialog->submitButton()->isBusy());
        click(dialog->cancelButton());
        QTRY_VERIFY(toastsOf(w.window()).contains(QStringLiteral("请求取消")));
        QVERIFY(page(w)->codeField()->text().isEmpty());
        QVERIFY(!Settings::token.isSet());
        QCOMPARE(w.route(), QStringLiteral("/login"));
    }

    void brokenSignInReplyIsAFailureTheUserSees_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::newRow("no data") << "withoutData";
        QTest::newRow("data without token") << "withoutToken";
    }

    void brokenSignInReplyIsAFailureTheUserSees()
    {
        QFETCH(QString, shape);
        m_cloud->client().post("/dev/loginReply", QJsonObject{{"shape", shape}});
        WindowFixture w(QStringLiteral("/login"));
        CaptchaDialog *dialog = reachCaptcha(page(w));
        QVERIFY(dialog);
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(toastsOf(w.window()).contains(LoginController::SignInReplyBrokenMessage), 10000);
        m_cloud->client().post("/dev/loginReply", QJsonObject{{"shape", "whole"}});
        QVERIFY(!dialog->submitButton()->isBusy());
        QVERIFY(dialog->isVisible());
        QVERIFY(!Settings::token.isSet());
        QVERIFY(!Settings::userEmail.isSet());
        QCOMPARE(w.route(), QStringLiteral("/login"));
    }

    void wrongCaptchaKeepsTheDialogOpen()
    {
        WindowFixture w(QStringLiteral("/login"));
        CaptchaDialog *dialog = reachCaptcha(page(w));
        QVERIFY(dialog);
        type(dialog->cells()->editor(), QStringLiteral("zzzz"));
        click(dialog->submitButton());
        QTRY_VERIFY(!dialog->submitButton()->isBusy());
        QVERIFY(dialog->isVisible());
        QVERIFY(!Settings::token.isSet());
    }
};

LUMORA_TEST_MAIN(LoginTest)
#include "tst_login.moc"
