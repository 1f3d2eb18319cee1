#include "account_codes.h"
#include "http_util.h"
#include "json_body.h"
#include "pictures.h"
#include "routes.h"
#include "services.h"

#include <QDebug>
#include <QJsonObject>
#include <QRegularExpression>

#include <httplib.h>

namespace localcloud {

namespace {

void checkEmail(const QString &email)
{
    static const QRegularExpression pattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    if (email.size() > 254 || !pattern.match(email).hasMatch())
        throw AccountRefusal(codes::kBadEmail, QStringLiteral("邮箱格式不正确"));
}

// The player's own rule: 7 to 20 ASCII letters and digits, at least one of each.
void checkNewPassword(const QString &password)
{
    static const QRegularExpression pattern(QStringLiteral("^(?=.*[0-9])(?=.*[a-zA-Z])[a-zA-Z0-9]{7,20}$"));
    if (!pattern.match(password).hasMatch())
        throw AccountRefusal(codes::kBadPassword, QStringLiteral("密码需为7到20位的数字和字母组合"));
}

Account requireAccount(const AccountStore &accounts, const QString &email)
{
    const std::optional<Account> account = accounts.find(email);
    if (!account)
        throw AccountRefusal(codes::kNotRegistered, QStringLiteral("账号未注册"));
    return *account;
}

void requireCaptcha(Services &s, Purpose purpose, const QString &email, const QString &answer)
{
    if (!s.challenges.takeCaptcha(purpose, email, answer))
        throw AccountRefusal(codes::kCaptchaWrong, QStringLiteral("验证码错误"));
}

void requireMailCode(Services &s, Purpose purpose, const QString &email, const QString &code)
{
    if (!s.challenges.takeMailCode(purpose, email, code))
        throw AccountRefusal(codes::kMailCodeWrong, QStringLiteral("邮箱验证码错误"));
}

// The captcha reply carries the picture as "img" beside the envelope, not inside "data".
void sendCaptcha(httplib::Response &res, Services &s, Purpose purpose, const QString &email)
{
    const QString answer = s.challenges.newCaptcha(purpose, email);
    sendEnvelope(res, QJsonValue(), {{"img", pngDataUrl(captchaPng(answer))}});
}

// Stands in for the mail server: the code goes to the log and to a development endpoint.
void mailCode(Services &s, Purpose purpose, const QString &email)
{
    const QString code = s.challenges.newMailCode(purpose, email);
    qInfo().noquote() << "mail to" << email << ": your Lumora音乐 code is" << code;
}

QJsonObject signInData(const Account &account, const QString &token)
{
    QJsonObject data{{"userEmail", account.email}, {"userName", account.userName}, {"userId", account.userId}, {"token", token}};
    if (!account.reportedDriveId.isEmpty()) {
        data.insert("driveId", account.reportedDriveId);
        data.insert("musicLibraryFileId", account.musicLibraryFileId);
        data.insert("userDataFileId", account.userDataFileId);
    }
    return data;
}

void login(Services &s, const httplib::Request &req, httplib::Response &res)
{
    const JsonBody body = JsonBody::parse(req.body);
    const QString email = body.text("userEmail");
    const QString password = body.text("userPassword");
    requireCaptcha(s, Purpose::Login, email, body.text("code"));
    const Account account = requireAccount(s.accounts, email);
    if (!s.accounts.checkPassword(email, password))
        throw AccountRefusal(codes::kWrongPassword, QStringLiteral("密码错误"));
    QJsonObject data = signInData(account, s.accounts.issueToken(email));
    switch (s.loginReply.load()) {
    case Services::LoginReply::WithoutData:
        sendJson(res, QJsonObject{{"code", 200}, {"msg", QStringLiteral("success")}});
        return;
    case Services::LoginReply::WithoutToken:
        data.remove("token");
        break;
    case Services::LoginReply::Whole:
        break;
    }
    sendEnvelope(res, data);
}

void registerAccount(Services &s, const httplib::Request &req, httplib::Response &res)
{
    const JsonBody body = JsonBody::parse(req.body);
    const QString email = body.text("userEmail");
    const QString password = body.text("userPassword");
    requireMailCode(s, Purpose::Register, email, body.text("code"));
    if (s.accounts.find(email))
        throw AccountRefusal(codes::kAlreadyRegistered, QStringLiteral("账号已存在"));
    checkNewPassword(password);
    const Account account = s.accounts.create(email, password);
    const QString token = s.accounts.issueToken(email);
    sendEnvelope(res, QJsonObject{{"userId", account.userId}, {"userEmail", account.email},
                                  {"userName", account.userName}, {"token", token}});
}

void sendMailFor(Services &s, Purpose purpose, const httplib::Request &req, httplib::Response &res)
{
    const JsonBody body = JsonBody::parse(req.body);
    const QString email = body.text("userEmail");
    requireCaptcha(s, purpose, email, body.text("code"));
    checkEmail(email);
    const bool registered = s.accounts.find(email).has_value();
    if (purpose == Purpose::Register && registered)
        throw AccountRefusal(codes::kAlreadyRegistered, QStringLiteral("账号已存在"));
    if (purpose == Purpose::Reset && !registered)
        throw AccountRefusal(codes::kNotRegistered, QStringLiteral("账号未注册"));
    mailCode(s, purpose, email);
    sendEnvelope(res, QJsonValue());
}

void resetPassword(Services &s, const httplib::Request &req, httplib::Response &res)
{
    const JsonBody body = JsonBody::parse(req.body);
    const QString email = body.text("userEmail");
    const QString password = body.text("userPassword");
    requireMailCode(s, Purpose::Reset, email, body.text("code"));
    requireAccount(s.accounts, email);
    checkNewPassword(password);
    s.accounts.setPassword(email, password);
    sendEnvelope(res, QJsonValue());
}

void status(Services &s, const httplib::Request &req, httplib::Response &res)
{
    const VersionBoard::Versions v = s.versions.get();
    QJsonObject data{{"versionCodeOfDeskTop", v.code}, {"minVersionCodeOfDeskTop", v.minCode}, {"versionNameOfDeskTop", v.name}};
    // "valid" is present only for a live sign-in: the player treats absent as "sign in again".
    if (s.accounts.findByToken(queryParam(req, "token")))
        data.insert("valid", true);
    sendEnvelope(res, data);
}

void updateDriveInfo(Services &s, const httplib::Request &req, httplib::Response &res)
{
    const Account account = signedInAccount(req, s.accounts);
    const JsonBody body = JsonBody::parse(req.body);
    const QString driveId = body.text("driveId");
    const QString library = body.text("musicLibraryFileId");
    const QString userData = body.text("userDataFileId");
    s.accounts.update(account.email, [&](Account &a) {
        a.reportedDriveId = driveId;
        a.musicLibraryFileId = library;
        a.userDataFileId = userData;
    });
    sendEnvelope(res, QJsonValue());
}

} // namespace

Account signedInAccount(const httplib::Request &req, const AccountStore &accounts)
{
    const QString header = QString::fromStdString(req.get_header_value("Token"));
    const QString token = header.startsWith(QLatin1String("Bearer ")) ? header.mid(7).trimmed() : QString();
    const std::optional<Account> account = accounts.findByToken(token);
    if (!account)
        throw AccountRefusal(codes::kAuthFailed, QStringLiteral("认证失败，请重新登录"));
    return *account;
}

void addAccountRoutes(httplib::Server &http, Services &s)
{
    const auto route = [&s](void (*fn)(Services &, const httplib::Request &, httplib::Response &)) {
        return guarded(ErrorStyle::Account, [&s, fn](const httplib::Request &req, httplib::Response &res) { fn(s, req, res); });
    };
    const auto captcha = [&s](Purpose purpose, bool withPassword) {
        return guarded(ErrorStyle::Account, [&s, purpose, withPassword](const httplib::Request &req, httplib::Response &res) {
            const JsonBody body = JsonBody::parse(req.body);
            if (withPassword)
                body.text("userPassword");
            sendCaptcha(res, s, purpose, body.text("userEmail"));
        });
    };
    http.Post("/captchaImageForLogin", captcha(Purpose::Login, true));
    http.Post("/captchaImageForReg", captcha(Purpose::Register, false));
    http.Post("/captchaImageForForget", captcha(Purpose::Reset, false));
    http.Post("/login", route(login));
    http.Post("/reg/sendEmail", route([](Services &s, const httplib::Request &req, httplib::Response &res) {
        sendMailFor(s, Purpose::Register, req, res);
    }));
    http.Post("/sendEmailForForget", route([](Services &s, const httplib::Request &req, httplib::Response &res) {
        sendMailFor(s, Purpose::Reset, req, res);
    }));
    http.Post("/reg/submit", route(registerAccount));
    http.Post("/forgetPasswordSubmit", route(resetPassword));
    http.Get("/status", route(status));
    http.Get("/exit", route([](Services &s, const httplib::Request &req, httplib::Response &res) {
        s.accounts.endToken(queryParam(req, "token"));
        sendEnvelope(res, QJsonValue());
    }));
    http.Post("/updateAliYunDriveInfo", route(updateDriveInfo));
}

} // namespace localcloud
