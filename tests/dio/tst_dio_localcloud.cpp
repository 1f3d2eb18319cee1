/*
 * Sends real requests through DioUtil to an account and drive server running in this process, and
 * checks the answers, the stored settings and the events the client raises. Set-up starts the
 * server, signs in and authorises the drive. The tests then share that state and depend on their
 * order: the first drive call stores the drive id the next test uses, then the drive is revoked,
 * and last the account session is ended.
 */
#include "dio_fixture.h"
#include "test_main.h"

#include "platform/settings.h"

#include "server.h"

#include <QTemporaryDir>

#include <memory>

using Kind = DioException::Kind;

// The client against the in-process stand-in: a real sign-in, a real drive authorisation,
// then the refresh and drive calls the program makes.
class TestDioLocalcloud : public QObject
{
    Q_OBJECT

private:
    const QString m_email = QStringLiteral("dio@example.com");
    const QString m_password = QStringLiteral("abc12345");
    const QVariantMap m_public{{"public", true}};
    // Goes with the /adrive calls. An empty extra goes with account calls that depend on the
    // stored sign-in.
    const QVariantMap m_drive{{"target", "aliYunDrive"}};
    // Declared before m_server, so it is destroyed after it: the folder outlives the server that
    // keeps its data there.
    QTemporaryDir m_dataDir;
    std::unique_ptr<localcloud::Server> m_server;
    EventLog m_log;
    QString m_driveId;

    static Outcome call(const QString &path, DioMethod method, const QVariantMap &extra, const QJsonObject &body = {},
                        const QVariantMap &params = {})
    {
        // An empty object becomes a RequestData without content, so a GET does not carry an empty
        // JSON body.
        const RequestData data = body.isEmpty() ? RequestData() : RequestData(body);
        return awaitRequest(DioUtil::instance().request(path, method, params, data, nullptr, RequestOptions(extra)));
    }
    static QJsonObject dataOf(const Outcome &outcome)
    {
        // A failed call gives an empty object, so a value read from it turns into an empty string,
        // which the callers catch with isEmpty().
        return outcome.body ? outcome.body->object().value("data").toObject() : QJsonObject();
    }

    void signIn()
    {
        const QJsonObject credentials{{"userEmail", m_email}, {"userPassword", m_password}};
        QVERIFY(call("/captchaImageForLogin", DioMethod::post, m_public, credentials).body);
        // The code exists once a captcha has been requested for this address, so this call has to
        // follow the one above.
        const QString code = dataOf(call("/dev/captcha", DioMethod::get, m_public, {}, {{"userEmail", m_email}}))
                                 .value("code").toString();
        QJsonObject login = credentials;
        login.insert("code", code);
        const QString token = dataOf(call("/login", DioMethod::post, m_public, login)).value("token").toString();
        QVERIFY(!token.isEmpty());
        Settings::token.set(token);
    }

    void authoriseDrive()
    {
        const QString sid = dataOf(call("/aliYunDriveQrcode", DioMethod::get, {})).value("sid").toString();
        QVERIFY(!sid.isEmpty());
        QVERIFY(call("/dev/qr/" + sid + "/scan", DioMethod::post, m_public).body);
        QVERIFY(call("/dev/qr/" + sid + "/confirm", DioMethod::post, m_public).body);
        // The authCode sits at the top level of this answer, not under "data", which is why dataOf
        // is not used for it.
        const Outcome status = call("/oauth/qrcode/" + sid + "/status", DioMethod::get, {{"target", "aliYunDrive"}, {"public", true}});
        QVERIFY(status.body);
        const QString authCode = status.body->object().value("authCode").toString();
        QVERIFY(call("/aliYunDriveCallback", DioMethod::get, {}, {}, {{"code", authCode}}).body);
        // No page runs here to set the flag. It has to be true now for
        // revokedDriveAsksForAuthorisation to show that it gets cleared.
        Settings::isAliYunLogin.set(true);
    }

private Q_SLOTS:
    void initTestCase()
    {
        storage().open(SettingsStore::defaultFilePath());
        localcloud::ServerOptions options;
        // Port 0 lets the system choose a free port, so the address is read from baseUrl() after
        // start().
        options.port = 0;
        options.dataDir = m_dataDir.path();
        options.seedEmail = m_email;
        options.seedPassword = m_password;
        m_server = std::make_unique<localcloud::Server>(options);
        m_server->start();
        qputenv("LUMORA_ACCOUNT_SERVER", m_server->baseUrl().toUtf8());
        qputenv("LUMORA_DRIVE_API", m_server->baseUrl().toUtf8());
        // Installed before the sign-in, so the comparison at the end proves that set-up raised no
        // toast, notice or route change.
        m_log.install();
        signIn();
        authoriseDrive();
        QCOMPARE(m_log.events, QStringList());
    }

    void init() { m_log.events.clear(); }

    void firstDriveCallRefreshesOnce()
    {
        const double before = DioInterceptors::systemNow();
        const Outcome info = call("/adrive/v1.0/user/getDriveInfo", DioMethod::post, m_drive);
        QVERIFY2(info.body, qPrintable(info.error ? info.error->toString() : QString()));
        m_driveId = info.body->object().value("default_drive_id").toString();
        QVERIFY(!m_driveId.isEmpty());
        // Set-up stored no access token itself; the call above has to leave one, with a token time
        // no earlier than its own start.
        const QString token = Settings::aliYunAccessToken.get();
        QVERIFY(!token.isEmpty());
        QCOMPARE(Settings::aliYunDriveExpiresIn.get(), qint64(7200));
        QVERIFY(Settings::aliYunDriveTokenTime.get() >= before);

        // The same token after a second call shows that a token still within its 7200 seconds is
        // reused.
        QVERIFY(call("/adrive/v1.0/user/getDriveInfo", DioMethod::post, m_drive).body);
        QCOMPARE(Settings::aliYunAccessToken.get(), token);
    }

    void driveErrorShowsItsMessage()
    {
        const Outcome outcome = call("/adrive/v1.0/openFile/get", DioMethod::post, m_drive,
                                     {{"drive_id", m_driveId}, {"file_id", "0123456789abcdef"}});
        QCOMPARE(outcome.kind(), Kind::badResponse);
        // Compares the whole list, so a second toast for the same error would fail too.
        QCOMPARE(m_log.toasts(), QStringList{"没有找到目标文件"});
    }

    void revokedDriveAsksForAuthorisation()
    {
        QVERIFY(call("/dev/revokeDrive", DioMethod::post, m_public, {}, {{"userEmail", m_email}}).body);
        // One second past the 7200 the token lasts: the client must refresh instead of using the
        // token it holds, and so meets the revocation.
        Settings::aliYunDriveTokenTime.set(DioInterceptors::systemNow() - 7201);
        const Outcome outcome = call("/adrive/v1.0/user/getDriveInfo", DioMethod::post, m_drive);
        QCOMPARE(outcome.kind(), Kind::unknown);
        // The exact order counts: the toast, then the hook, then the notice.
        QCOMPARE(m_log.events, (QStringList{"toast:授权已过期", "hook:driveExpired", "notice"}));
        QCOMPARE(Settings::isAliYunLogin.get(), false);
    }

    void endedSignInIsRefused()
    {
        // Ends the session on the server while Settings::token keeps its value, so the next call
        // goes out with a token that is no longer accepted.
        QVERIFY(call("/exit", DioMethod::get, m_public, {}, {{"token", Settings::token.get()}}).body);
        const Outcome outcome = call("/aliYunDriveQrcode", DioMethod::get, {});
        QCOMPARE(outcome.kind(), Kind::unknown);
        // HTTP status codes end at 599, so this code comes from the answer's content. An error
        // without a code counts as 0 and fails.
        QVERIFY(outcome.error->code().value_or(0) >= 600);
        QCOMPARE(m_log.toasts().size(), 1);
        QVERIFY(m_log.toasts().first().contains("认证失败"));
        QVERIFY(m_log.events.contains("offAll:/login"));
        QVERIFY(m_log.events.contains("hook:resetPlayer"));
    }

    void cleanupTestCase() { m_server->stop(); }
};

LUMORA_TEST_MAIN(TestDioLocalcloud)
#include "tst_dio_localcloud.moc"
