#include "signin_fixture.h"

#include "app/main_window.h"
#include "components/busy_button.h"
#include "framework/ui/navigator.h"
#include "pages/auth/account_manage/account_manage_page.h"
#include "pages/auth/forget/forget_page.h"
#include "pages/auth/login/captcha_dialog.h"
#include "pages/auth/login/code_cells_input.h"
#include "pages/auth/login/login_page.h"
#include "pages/auth/register/register_page.h"
#include "platform/settings.h"
#include "platform/settings_store.h"
#include "test_main.h"

#include <QLineEdit>

using namespace signin::test;
using lumora::test::press;

// Registration, password reset and the account page, through the real pages: typing, clicks,
// the captcha answer from "/dev/captcha" and the e-mailed code from "/dev/mail".
class RegisterTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<CloudFixture> m_cloud;

    template<typename Page>
    static Page *page(const WindowFixture &w)
    {
        return qobject_cast<Page *>(w.window()->navigator()->currentPage());
    }

    QString dev(const QString &what, const QString &email)
    {
        return m_cloud->client().get("/dev/" + what + "?userEmail=" + email).json["data"]["code"].toString();
    }

    // Opens the captcha dialog with "发送验证码", types its answer and confirms; false when no dialog came.
    bool answerCaptcha(EmailCodeFormPage *form, const QString &email)
    {
        type(form->emailField(), email);
        click(form->sendButton());
        if (!QTest::qWaitFor([] { return topLevel<CaptchaDialog>() != nullptr; }, 15000))
            return false;
        CaptchaDialog *dialog = topLevel<CaptchaDialog>();
        QTest::keyClicks(dialog->cells()->editor(), dev("captcha", email));
        click(dialog->submitButton());
        return true;
    }

    // Asks for the e-mail code through the captcha dialog; the mailed code, or empty.
    QString requestMailCode(EmailCodeFormPage *form, const QString &email)
    {
        if (!answerCaptcha(form, email) || !QTest::qWaitFor([] { return topLevel<CaptchaDialog>() == nullptr; }, 15000))
            return {};
        return dev("mail", email);
    }

    static void submit(EmailCodeFormPage *form, const QString &mailCode, const QString &password)
    {
        type(form->mailCodeField(), mailCode);
        type(form->passwordField(), password);
        click(form->submitButton());
    }

    // Signs in through the sign-in page; true when it reached "/home".
    // Types the sign-in, answers the captcha and submits it; whether the captcha showed.
    bool submitSignIn(WindowFixture &w, const QString &email, const QString &password)
    {
        LoginPage *login = page<LoginPage>(w);
        type(login->emailField(), email);
        type(login->passwordField(), password);
        click(login->loginButton());
        if (!QTest::qWaitFor([] { return topLevel<CaptchaDialog>() != nullptr; }, 15000))
            return false;
        CaptchaDialog *dialog = topLevel<CaptchaDialog>();
        QTest::keyClicks(dialog->cells()->editor(), dev("captcha", email));
        click(dialog->submitButton());
        return true;
    }

    bool signIn(WindowFixture &w, const QString &email, const QString &password)
    {
        return submitSignIn(w, email, password)
            && QTest::qWaitFor([&] { return w.route() == QLatin1String("/home"); }, 15000);
    }

private Q_SLOTS:
    void initTestCase() { m_cloud = std::make_unique<CloudFixture>(); }
    void cleanupTestCase() { m_cloud.reset(); }
    void init() { forgetSignIn(); }

    void registerSignsInThenTheNewPasswordWorks()
    {
        const QString email = QStringLiteral("newcomer@example.com");
        WindowFixture w(QStringLiteral("/login"));
        QVERIFY(press(QStringLiteral("注册账号")));
        QTRY_COMPARE(w.route(), QStringLiteral("/register"));
        auto *form = page<RegisterPage>(w);
        const QString mailCode = requestMailCode(form, email);
        QCOMPARE(mailCode.size(), 6);
        QTRY_VERIFY(toastsOf(w.window()).contains(QStringLiteral("邮箱验证码发送成功")));
        QVERIFY(form->sendButton()->text().endsWith(QStringLiteral("秒")));

        // A second code within the countdown is refused before any captcha.
        click(form->sendButton());
        QTRY_VERIFY(toastsOf(w.window()).contains(QStringLiteral("请在倒计时结束后再次发送")));
        QVERIFY(!topLevel<CaptchaDialog>());

        submit(form, mailCode, QStringLiteral("abc12345"));
        QTRY_COMPARE_WITH_TIMEOUT(w.route(), QStringLiteral("/home"), 15000);
        QVERIFY(!Settings::token.get().isEmpty());
        QCOMPARE(Settings::userEmail.get(), email);

        forgetSignIn();
        w.window()->navigator()->clearAndPush(QStringLiteral("/login"));
        QVERIFY(signIn(w, email, QStringLiteral("abc12345")));
    }

    void registrationRefusals_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("ageSeconds"); // -1: the code is never asked for
        QTest::addColumn<QString>("message");
        QTest::newRow("existing e-mail") << Email << "abc12345" << -1 << "账号已存在";
        QTest::newRow("weak password") << "weak@example.com" << "abcdefgh" << 0 << "密码需包含数字和字母";
        QTest::newRow("expired code") << "late@example.com" << "abc12345" << 601 << "邮箱验证码错误";
    }

    void registrationRefusals()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(int, ageSeconds);
        QFETCH(QString, message);
        WindowFixture w(QStringLiteral("/login"));
        QVERIFY(press(QStringLiteral("注册账号")));
        QTRY_COMPARE(w.route(), QStringLiteral("/register"));
        auto *form = page<RegisterPage>(w);
        if (ageSeconds < 0) {
            QVERIFY(answerCaptcha(form, email));
            QTRY_VERIFY_WITH_TIMEOUT(toastsOf(w.window()).contains(message), 15000);
            QVERIFY(topLevel<CaptchaDialog>()); // the dialog stays for another try
            topLevel<CaptchaDialog>()->reject();
        } else {
            const QString mailCode = requestMailCode(form, email);
            QCOMPARE(mailCode.size(), 6);
            m_cloud->client().post("/dev/ageMailCodes", QJsonObject{{"seconds", ageSeconds}});
            submit(form, mailCode, password);
            QTRY_VERIFY_WITH_TIMEOUT(toastsOf(w.window()).contains(message), 15000);
        }
        QVERIFY(!form->submitButton()->isBusy());
        QCOMPARE(w.route(), QStringLiteral("/register"));
        QVERIFY(!Settings::token.isSet());
    }

    void resetRefusesTheOldPasswordAndItsCodeOnce()
    {
        const QString newPassword = QStringLiteral("fresh2024");
        WindowFixture w(QStringLiteral("/login"));
        QVERIFY(press(QStringLiteral("忘记密码")));
        QTRY_COMPARE(w.route(), QStringLiteral("/forget"));
        auto *form = page<ForgetPage>(w);
        const QString mailCode = requestMailCode(form, Email);
        QCOMPARE(mailCode.size(), 6);
        submit(form, mailCode, newPassword);
        QTRY_COMPARE_WITH_TIMEOUT(w.route(), QStringLiteral("/login"), 15000);
        QVERIFY(toastsOf(w.window()).contains(QStringLiteral("重置成功，请登录")));

        // The same code a second time is refused, and the password stays the new one.
        QVERIFY(press(QStringLiteral("忘记密码")));
        QTRY_COMPARE(w.route(), QStringLiteral("/forget"));
        type(page<ForgetPage>(w)->emailField(), Email);
        submit(page<ForgetPage>(w), mailCode, QStringLiteral("other2024"));
        QTRY_VERIFY_WITH_TIMEOUT(toastsOf(w.window()).contains(QStringLiteral("邮箱验证码错误")), 15000);
        w.window()->navigator()->clearAndPush(QStringLiteral("/login"));

        // The refusal's toast is read while it shows, not after waiting for a sign-in that fails.
        QVERIFY(submitSignIn(w, Email, Password));
        QTRY_VERIFY_WITH_TIMEOUT(toastsOf(w.window()).contains(QStringLiteral("密码错误")), 15000);
        QCOMPARE(w.route(), QStringLiteral("/login"));
        topLevel<CaptchaDialog>()->reject();
        QVERIFY(signIn(w, Email, newPassword));
    }

    void accountPageShowsTheEmail()
    {
        Settings::userEmail.set(Email);
        WindowFixture w(QStringLiteral("/accountManage"));
        auto *account = page<AccountManagePage>(w);
        QVERIFY(account->emailRow()->accessibleName().contains(Email));
        click(account->emailRow());
        QTRY_VERIFY(toastsOf(w.window()).contains(QStringLiteral("暂不支持修改绑定的邮箱")));
        click(account->passwordRow());
        QTRY_VERIFY(toastsOf(w.window()).contains(QStringLiteral("该功能开发中")));
    }
};

LUMORA_TEST_MAIN(RegisterTest)
#include "tst_register.moc"
