#include "dio_fixture.h"
#include "http_stub.h"
#include "test_main.h"

#include "platform/settings.h"

#include <QJsonDocument>

using Kind = DioException::Kind;

Q_DECLARE_METATYPE(RequestData)
Q_DECLARE_METATYPE(StubReply)

namespace {
const double Now = 1'700'000'000.123;
const QString Drive = QStringLiteral("aliYunDrive");

QString reason(const Outcome &outcome)
{
    return outcome.error ? outcome.error->toString() : QStringLiteral("succeeded");
}
} // namespace

// The interceptor against a stub server that plays both services: the account server under
// /acct and the drive under /drive, so every request shows which base address it used.
class TestDioInterceptors : public QObject
{
    Q_OBJECT

private:
    HttpStub m_server;
    EventLog m_log;
    double m_now = Now;
    StubReply m_refreshReply;
    StubReply m_reply;

    DioUtil &dio() { return DioUtil::instance(); }
    Outcome call(const QString &path, DioMethod method, const QVariantMap &extra, RequestData data = {},
                 const QVariantMap &params = {})
    {
        return awaitRequest(dio().request(path, method, params, std::move(data), nullptr, RequestOptions(extra)));
    }

    void answerAsUsual()
    {
        m_server.setHandler([this](const StubRequest &request) {
            return request.path() == "/acct/aliYunDriveAccessToken" ? m_refreshReply : m_reply;
        });
    }

private Q_SLOTS:
    void initTestCase()
    {
        storage().open(SettingsStore::defaultFilePath());
        qputenv("LUMORA_ACCOUNT_SERVER", (m_server.baseUrl() + "/acct").toUtf8());
        qputenv("LUMORA_DRIVE_API", (m_server.baseUrl() + "/drive").toUtf8());
        m_log.install();
        dio().interceptors().setClock([this] { return m_now; });
        answerAsUsual();
    }

    void init()
    {
        m_server.clear();
        m_log.events.clear();
        m_now = Now;
        m_reply = StubReply::envelope(200, "ok", {{"x", 1}});
        m_refreshReply = StubReply::envelope(200, "", {{"status", 1}, {"accessToken", "fresh"}, {"expiresIn", 7200}});
        Settings::token.set("tok");
        Settings::aliYunAccessToken.set("stored");
        Settings::aliYunDriveExpiresIn.set(7200);
        Settings::aliYunDriveTokenTime.set(Now);
        Settings::isAliYunLogin.set(true);
    }

    void headersPerOptions_data()
    {
        QTest::addColumn<QVariantMap>("extra");
        QTest::addColumn<int>("method");
        QTest::addColumn<RequestData>("data");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expectedPath");
        QTest::addColumn<QByteArray>("token");
        QTest::addColumn<QByteArray>("authorization");
        QTest::addColumn<QByteArray>("contentType");

        const QByteArray json = RequestOptions::JsonContentType;
        const RequestData none;
        const RequestData object = QJsonObject{{"a", 1}};
        QTest::newRow("account") << QVariantMap{} << int(DioMethod::get) << none << "/p" << "/acct/p"
                                 << QByteArray("Bearer tok") << QByteArray() << QByteArray();
        QTest::newRow("account public") << QVariantMap{{"public", true}} << int(DioMethod::post) << object << "/p"
                                        << "/acct/p" << QByteArray() << QByteArray() << json;
        QTest::newRow("other target") << QVariantMap{{"target", "elsewhere"}} << int(DioMethod::get) << none << "p"
                                      << "/acct/p" << QByteArray() << QByteArray() << QByteArray();
        QTest::newRow("drive") << QVariantMap{{"target", Drive}} << int(DioMethod::post) << object << "/p" << "/drive/p"
                               << QByteArray() << QByteArray("Bearer stored") << json;
        QTest::newRow("drive public") << QVariantMap{{"target", Drive}, {"public", true}} << int(DioMethod::get) << none
                                      << "/p" << "/drive/p" << QByteArray() << QByteArray() << QByteArray();
        QTest::newRow("drive upload") << QVariantMap{{"target", Drive}, {"removeContentTypeHeader", true}}
                                      << int(DioMethod::put) << RequestData(QByteArray("\x00raw\xff", 5))
                                      << m_server.baseUrl() + "/upload/1" << "/upload/1" << QByteArray()
                                      << QByteArray("Bearer stored") << QByteArray();
    }

    void headersPerOptions()
    {
        QFETCH(QVariantMap, extra);
        QFETCH(int, method);
        QFETCH(RequestData, data);
        QFETCH(QString, path);
        QFETCH(QString, expectedPath);
        QFETCH(QByteArray, token);
        QFETCH(QByteArray, authorization);
        QFETCH(QByteArray, contentType);

        const Outcome outcome = call(path, DioMethod(method), extra, data);
        QVERIFY2(outcome.body, qPrintable(reason(outcome)));
        QCOMPARE(m_server.requests().size(), 1);
        const StubRequest &sent = m_server.requests().first();
        QCOMPARE(sent.method, dioMethodVerb(DioMethod(method)));
        QCOMPARE(sent.path(), expectedPath);
        QCOMPARE(sent.headers.value("token"), token);
        QCOMPARE(sent.headers.value("authorization"), authorization);
        QCOMPARE(sent.headers.value("content-type"), contentType);
        if (const auto *object = std::get_if<QJsonObject>(&data))
            QCOMPARE(QJsonDocument::fromJson(sent.body).object(), *object);
        else if (const auto *bytes = std::get_if<QByteArray>(&data))
            QCOMPARE(sent.body, *bytes);
    }

    void getSendsParamsAsQueryAndNoBody()
    {
        const Outcome outcome = call("/status?x=1", DioMethod::get, {{"public", true}}, {},
                                     {{"token", "a+b&c=d"}, {"flag", true}});
        QVERIFY2(outcome.body, qPrintable(reason(outcome)));
        const StubRequest &sent = m_server.requests().first();
        QCOMPARE(sent.query(), QByteArray("x=1&flag=true&token=a%2Bb%26c%3Dd"));
        QVERIFY(sent.body.isEmpty());
        QVERIFY(!sent.hasHeader("content-type"));
        QCOMPARE(outcome.body->object().value("data").toObject().value("x").toInt(), 1);
    }

    void accountRequestWithoutTokenIsNotSent()
    {
        Settings::token.remove();
        const Outcome outcome = call("/p", DioMethod::get, {});
        QCOMPARE(outcome.kind(), Kind::unknown);
        QVERIFY(m_server.requests().isEmpty());
        QVERIFY(m_log.events.isEmpty());
    }

    void tokenExpiry_data()
    {
        QTest::addColumn<bool>("tokenSet");
        QTest::addColumn<bool>("timeSet");
        QTest::addColumn<double>("age");
        QTest::addColumn<bool>("refreshes");

        QTest::newRow("exactly lifetime old") << true << true << 7200.0 << false;
        QTest::newRow("one second later") << true << true << 7201.0 << true;
        QTest::newRow("one millisecond later") << true << true << 7200.001 << true;
        QTest::newRow("no token") << false << true << 1.0 << true;
        QTest::newRow("no time") << true << false << 1.0 << true;
    }

    void tokenExpiry()
    {
        QFETCH(bool, tokenSet);
        QFETCH(bool, timeSet);
        QFETCH(double, age);
        QFETCH(bool, refreshes);
        if (!tokenSet)
            Settings::aliYunAccessToken.clear();
        if (!timeSet)
            Settings::aliYunDriveTokenTime.remove();
        m_now = Now + age;
        m_refreshReply = StubReply::envelope(200, "", {{"status", 1}, {"accessToken", "fresh"}, {"expiresIn", 300}});

        const Outcome outcome = call("/f", DioMethod::post, {{"target", Drive}});
        QVERIFY2(outcome.body, qPrintable(reason(outcome)));
        QCOMPARE(m_server.countTo("/acct/aliYunDriveAccessToken"), refreshes ? 1 : 0);
        const StubRequest &driveCall = m_server.requests().last();
        QCOMPARE(driveCall.path(), "/drive/f");
        QCOMPARE(driveCall.headers.value("authorization"), refreshes ? "Bearer fresh" : "Bearer stored");
        if (refreshes) {
            QCOMPARE(m_server.requests().first().headers.value("token"), "Bearer tok");
            QCOMPARE(Settings::aliYunAccessToken.get(), "fresh");
            QCOMPARE(Settings::aliYunDriveExpiresIn.get(), qint64(300));
            QCOMPARE(Settings::aliYunDriveTokenTime.get(), m_now);
        }
    }

    void refreshRefused_data()
    {
        QTest::addColumn<StubReply>("refreshReply");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<bool>("driveLinked");

        QTest::newRow("never linked") << StubReply::envelope(200, "", {{"status", -1}})
                                      << QStringList{"toast:请登录阿里云盘"} << true;
        QTest::newRow("authorisation expired")
            << StubReply::envelope(200, "", {{"status", -2}})
            << QStringList{"toast:授权已过期", "hook:driveExpired", "notice"} << false;
        // The refresh's own failure speaks for itself; the drive request adds nothing. A dead
        // sign-in leads back to the sign-in page.
        QTest::newRow("account refused") << StubReply::envelope(601, "认证失败，请重新登录")
                                         << QStringList{"toast:认证失败，请重新登录", "offAll:/login", "hook:resetPlayer"}
                                         << true;
        QTest::newRow("other refusal") << StubReply::envelope(602, "验证码错误") << QStringList{"toast:验证码错误"} << true;
        QTest::newRow("server down") << StubReply::text(503, "busy") << QStringList{"toast:服务端异常"} << true;
    }

    void refreshRefused()
    {
        QFETCH(StubReply, refreshReply);
        QFETCH(QStringList, events);
        QFETCH(bool, driveLinked);
        Settings::aliYunDriveTokenTime.set(Now - 7201);
        m_refreshReply = refreshReply;

        // Two requests find the token expired together: they share one renewal and its failure
        // is reported once.
        std::vector<QCoro::Task<DioBody>> requests;
        for (int i = 0; i < 2; ++i)
            requests.push_back(dio().request("/f", DioMethod::post, {}, {}, nullptr, RequestOptions({{"target", Drive}})));
        for (const Outcome &outcome : awaitRequests(std::move(requests)))
            QCOMPARE(outcome.kind(), Kind::unknown);
        QCOMPARE(m_server.countTo("/acct/aliYunDriveAccessToken"), 1);
        QCOMPARE(m_server.countTo("/drive/f"), 0);
        QCOMPARE(m_log.events, events);
        QCOMPARE(Settings::isAliYunLogin.get(), driveLinked);
        QCOMPARE(Settings::aliYunAccessToken.get(), "stored");
        QCOMPARE(Settings::aliYunDriveTokenTime.get(), Now - 7201);
    }

    // Once the user is told the drive's authorisation ended, later requests fail quietly.
    void expiredAuthorisationIsReportedOnce()
    {
        Settings::aliYunDriveTokenTime.set(Now - 7201);
        m_refreshReply = StubReply::envelope(200, "", {{"status", -2}});
        for (int i = 0; i < 2; ++i)
            QCOMPARE(call("/f", DioMethod::post, {{"target", Drive}}).kind(), Kind::unknown);
        QCOMPARE(m_server.countTo("/acct/aliYunDriveAccessToken"), 2);
        QCOMPARE(m_log.events, (QStringList{"toast:授权已过期", "hook:driveExpired", "notice"}));
    }

    void concurrentRequestsShareOneRenewal()
    {
        Settings::aliYunDriveTokenTime.set(Now - 7201);
        std::vector<QCoro::Task<DioBody>> requests;
        for (int i = 0; i < 3; ++i)
            requests.push_back(dio().request("/f", DioMethod::post, {}, {}, nullptr, RequestOptions({{"target", Drive}})));
        for (const Outcome &outcome : awaitRequests(std::move(requests)))
            QVERIFY2(outcome.body, qPrintable(reason(outcome)));
        QCOMPARE(m_server.countTo("/acct/aliYunDriveAccessToken"), 1);
        QCOMPARE(m_server.countTo("/drive/f"), 3);
        for (const StubRequest &request : m_server.requests())
            if (request.path() == "/drive/f")
                QCOMPARE(request.headers.value("authorization"), "Bearer fresh");
    }

    // A token whose age says it is fresh but that the drive refuses (401) is renewed once and the
    // request sent again; a second refusal fails the request with the drive's message.
    void refusedFreshTokenIsRenewedOnce_data()
    {
        QTest::addColumn<int>("refusals");
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("renewed token accepted") << 1 << true;
        QTest::newRow("renewed token refused too") << 2 << false;
    }

    void refusedFreshTokenIsRenewedOnce()
    {
        QFETCH(int, refusals);
        QFETCH(bool, succeeds);
        int driveCalls = 0;
        m_server.setHandler([&](const StubRequest &request) {
            if (request.path() == "/acct/aliYunDriveAccessToken")
                return m_refreshReply;
            return ++driveCalls <= refusals
                ? StubReply::json({{"code", "AccessTokenInvalid"}, {"message", "m"}, {"requestId", "r"}}, 401)
                : m_reply;
        });
        const Outcome outcome = call("/f", DioMethod::post, {{"target", Drive}});
        answerAsUsual();
        QCOMPARE(bool(outcome.body), succeeds);
        QCOMPARE(m_server.countTo("/acct/aliYunDriveAccessToken"), 1);
        QCOMPARE(m_server.countTo("/drive/f"), 2);
        QCOMPARE(m_server.requests().first().headers.value("authorization"), "Bearer stored");
        QCOMPARE(m_server.requests().last().headers.value("authorization"), "Bearer fresh");
        QCOMPARE(Settings::aliYunAccessToken.get(), "fresh");
        QCOMPARE(m_log.toasts(), succeeds ? QStringList() : QStringList{"阿里云盘响应异常:AccessTokenInvalid"});
    }

    void accountEnvelope_data()
    {
        QTest::addColumn<StubReply>("reply");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("toasts");
        QTest::addColumn<int>("code");

        const int passes = -1;
        QTest::newRow("200") << StubReply::envelope(200) << passes << QStringList{} << 0;
        QTest::newRow("499 passes") << StubReply::envelope(499, "x") << passes << QStringList{} << 0;
        QTest::newRow("500") << StubReply::envelope(500, "boom") << int(Kind::unknown) << QStringList{"服务异常"} << 500;
        QTest::newRow("600") << StubReply::envelope(600, "验证码错误") << int(Kind::unknown) << QStringList{"验证码错误"}
                             << 600;
        QTest::newRow("HTTP 204 silent") << StubReply::text(204, "") << int(Kind::unknown) << QStringList{} << 0;
        QTest::newRow("HTTP 404") << StubReply::text(404, "nope") << int(Kind::badResponse) << QStringList{"服务端异常"}
                                  << 0;
        QTest::newRow("not an object") << StubReply::text(200, "[1,2]") << int(Kind::unknown)
                                       << QStringList{"未知错误"} << 0;
        QTest::newRow("not JSON") << StubReply::text(200, "<html>") << int(Kind::unknown) << QStringList{"未知错误"}
                                  << 0;
        QTest::newRow("code as text") << StubReply::json({{"code", "200"}, {"msg", ""}}) << int(Kind::unknown)
                                      << QStringList{"未知错误"} << 0;
    }

    void accountEnvelope()
    {
        QFETCH(StubReply, reply);
        QFETCH(int, kind);
        QFETCH(QStringList, toasts);
        QFETCH(int, code);
        m_reply = reply;

        const Outcome outcome = call("/p", DioMethod::get, {});
        QCOMPARE(int(outcome.kind()), kind);
        QCOMPARE(m_log.toasts(), toasts);
        if (outcome.error)
            QCOMPARE(outcome.error->code().value_or(0), code);
    }

    void driveReplies_data()
    {
        QTest::addColumn<StubReply>("reply");
        QTest::addColumn<bool>("download");
        QTest::addColumn<QString>("toast");

        const auto error = [](int status, const char *code) {
            return StubReply::json({{"code", code}, {"message", "m"}, {"requestId", "r"}}, status);
        };
        QTest::newRow("recycle bin") << error(403, "ForbiddenFileInTheRecycleBin") << false << "该文件已被移入回收站";
        QTest::newRow("no such file") << error(404, "NotFound.FileId") << false << "没有找到目标文件";
        QTest::newRow("drive full") << error(400, "ExceedCapacityForbidden") << false << "云盘空间已满";
        QTest::newRow("other code") << error(401, "AccessTokenInvalid") << false << "阿里云盘响应异常:AccessTokenInvalid";
        QTest::newRow("no code") << StubReply::text(502, "<html>gateway</html>") << false << "阿里云盘响应异常:502";
        QTest::newRow("download error") << error(404, "NotFound.FileId") << true << "没有找到目标文件";
        QTest::newRow("download") << StubReply::text(200, "ID3\x01\x02") << true << QString();
        QTest::newRow("not an envelope") << StubReply::json({{"items", QJsonArray()}}) << false << QString();
    }

    void driveReplies()
    {
        QFETCH(StubReply, reply);
        QFETCH(bool, download);
        QFETCH(QString, toast);
        m_reply = reply;

        const Outcome outcome = call("/f", DioMethod::post, {{"target", Drive}, {"aliYunDriveDownload", download}});
        QCOMPARE(m_log.toasts(), toast.isEmpty() ? QStringList() : QStringList{toast});
        QCOMPARE(bool(outcome.body), toast.isEmpty());
        if (outcome.body && download) {
            QCOMPARE(outcome.body->bytes, reply.body);
            QVERIFY(outcome.body->json.isUndefined());
        } else if (outcome.body) {
            QVERIFY(outcome.body->object().contains("items"));
        }
    }

    // A caller that reports the failure itself still gets the error, and no message shows.
    void callerReportsItsOwnFailure()
    {
        m_reply = StubReply::json({{"code", "ForbiddenFileInTheRecycleBin"}, {"message", "m"}}, 403);
        const Outcome outcome = call("/f", DioMethod::post, {{"target", Drive}, {"ownErrorMessage", true}});
        QCOMPARE(outcome.kind(), DioException::Kind::badResponse);
        QCOMPARE(m_log.toasts(), QStringList());
    }
};

LUMORA_TEST_MAIN(TestDioInterceptors)
#include "tst_dio_interceptors.moc"
