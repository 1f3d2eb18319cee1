#include "cloud_session.h"

#include "audio_fixtures.h"
#include "pages/auth/ali_login/drive_folder_setup.h"
#include "platform/settings.h"
#include "platform/settings_store.h"
#include "server.h"
#include "utils/db_util.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

namespace lumora::test {

namespace {
using localcloud::test::Headers;

Headers tokenHeader(const QString &token)
{
    return token.isEmpty() ? Headers() : localcloud::test::tokenHeader(token);
}
} // namespace

CloudSession::CloudSession()
    : CloudSession(Options())
{
}

CloudSession::CloudSession(Options options)
    : m_options(options)
{
}

CloudSession::~CloudSession()
{
    if (m_server)
        m_server->stop();
}

bool CloudSession::start()
{
    if (!startServer(0))
        return false;
    m_baseUrl = m_server->baseUrl();
    m_client = std::make_unique<localcloud::test::CloudClient>(m_baseUrl);
    qputenv("LUMORA_ACCOUNT_SERVER", m_baseUrl.toUtf8());
    qputenv("LUMORA_DRIVE_API", m_baseUrl.toUtf8());
    storage().open(SettingsStore::defaultFilePath());
    return true;
}

bool CloudSession::startServer(quint16 port)
{
    localcloud::ServerOptions options;
    options.port = port;
    options.dataDir = m_data.path();
    options.musicDir = m_options.withMusicFolder ? m_music.path() : QString();
    options.pageSize = m_options.pageSize;
    options.autoApprove = m_options.autoApprove;
    options.qrLifetimeSec = m_options.qrLifetimeSec;
    options.seedEmail = email();
    options.seedPassword = password();
    m_server = std::make_unique<localcloud::Server>(options);
    try {
        m_port = m_server->start();
    } catch (const std::exception &error) {
        qWarning("localcloud failed to start: %s", error.what());
        return false;
    }
    return true;
}

void CloudSession::stop()
{
    m_server->stop();
}

bool CloudSession::restart()
{
    m_server->stop();
    return startServer(m_port);
}

QJsonObject CloudSession::get(const QString &path, const QString &token)
{
    return m_client->get(path, tokenHeader(token)).json.toObject();
}

QJsonObject CloudSession::post(const QString &path, const QJsonObject &body, const QString &token)
{
    return m_client->post(path, body, tokenHeader(token)).json.toObject();
}

QJsonObject CloudSession::drivePost(const QString &path, const QJsonObject &body)
{
    return m_client->post(path, body, localcloud::test::bearer(Settings::aliYunAccessToken.get())).json.toObject();
}

QJsonObject CloudSession::queueEntry(const QString &name)
{
    const QJsonObject found = drivePost(
        QStringLiteral("/adrive/v1.0/openFile/search"),
        QJsonObject{{"drive_id", Settings::driveId.get()}, {"query", QStringLiteral("name = '%1'").arg(name)}});
    const QJsonObject item = found.value("items").toArray().first().toObject();
    return QJsonObject{{"songId", item.value("file_id")}, {"songName", name}, {"fileSize", item.value("size")},
                       {"fileExtension", "mp3"}, {"createTime", item.value("created_at")}};
}

QString CloudSession::signIn()
{
    const QString token = m_client->signIn(email(), password());
    if (token.isEmpty())
        return {};
    Settings::token.set(token);
    Settings::userEmail.set(email());
    Settings::userName.set(email());
    return token;
}

QString CloudSession::confirmedAuthCode()
{
    // The stored sign-in, whether signIn() or the program's own sign-in made it.
    const QString sid = get(QStringLiteral("/aliYunDriveQrcode"), Settings::token.get())
                            .value(QStringLiteral("data")).toObject().value(QStringLiteral("sid")).toString();
    post(QStringLiteral("/dev/qr/") + sid + QStringLiteral("/confirm"), QJsonObject());
    for (int attempt = 0; attempt < 10; ++attempt) {
        const QJsonObject status = get(QStringLiteral("/oauth/qrcode/") + sid + QStringLiteral("/status"));
        if (status.value(QStringLiteral("status")).toString() == QStringLiteral("LoginSuccess"))
            return status.value(QStringLiteral("authCode")).toString();
    }
    return {};
}

bool CloudSession::linkDrive()
{
    const QString code = confirmedAuthCode();
    if (code.isEmpty())
        return false;
    try {
        QCoro::waitFor(DriveFolderSetup::exchangeCode(code));
        return QCoro::waitFor(DriveFolderSetup::setUpFolders()) == DriveFolderSetup::Outcome::Done;
    } catch (const std::exception &error) {
        qWarning("linking the drive failed: %s", error.what());
        return false;
    }
}

QString CloudSession::addTone(const QString &relativePath, const QString &title, const QString &artist, double seconds)
{
    const QString path = m_music.filePath(relativePath);
    QDir().mkpath(QFileInfo(path).absolutePath());
    lumora::fixtures::FixtureTags tags;
    tags.title = title;
    tags.artists = QStringList(artist);
    return lumora::fixtures::makeTaggedTone(path, tags, seconds);
}

QString CloudSession::addFiller(const QString &relativePath)
{
    const QString path = m_music.filePath(relativePath);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(relativePath.toUtf8());
    return path;
}

void CloudSession::addFillers(int count, const QString &folder)
{
    const QString prefix = folder.isEmpty() ? QString() : folder + u'/';
    for (int i = 0; i < count; ++i)
        addFiller(prefix + QStringLiteral("track%1.mp3").arg(i, 4, 10, QLatin1Char('0')));
}

namespace {
QStringList fieldOfItems(const QJsonObject &listing, const char *field)
{
    QStringList values;
    for (const QJsonValue &item : listing.value(QStringLiteral("items")).toArray())
        values.append(item.toObject().value(QLatin1String(field)).toString());
    return values;
}
} // namespace

QStringList CloudSession::driveFolderNames(const QString &parentFileId)
{
    const QJsonObject body{{"drive_id", Settings::driveId.get()}, {"parent_file_id", parentFileId}};
    return fieldOfItems(drivePost(QStringLiteral("/adrive/v1.0/openFile/list"), body), "name");
}

QStringList CloudSession::driveFolderIds(const QString &parentFileId)
{
    const QJsonObject body{{"drive_id", Settings::driveId.get()}, {"parent_file_id", parentFileId}};
    return fieldOfItems(drivePost(QStringLiteral("/adrive/v1.0/openFile/list"), body), "file_id");
}

QString CloudSession::uploadFile(const QString &parentFileId, const QString &name, const QByteArray &bytes)
{
    const QJsonObject created = drivePost(QStringLiteral("/adrive/v1.0/openFile/create"),
                                          {{"drive_id", Settings::driveId.get()}, {"parent_file_id", parentFileId},
                                           {"name", name}, {"type", "file"}, {"check_name_mode", "ignore"}});
    const QString fileId = created.value(QStringLiteral("file_id")).toString();
    const QString uploadId = created.value(QStringLiteral("upload_id")).toString();
    const QString url = created.value(QStringLiteral("part_info_list")).toArray().first().toObject()
                            .value(QStringLiteral("upload_url")).toString();
    if (m_client->put(url, bytes).status != 200)
        return {};
    drivePost(QStringLiteral("/adrive/v1.0/openFile/complete"),
              {{"drive_id", Settings::driveId.get()}, {"file_id", fileId}, {"upload_id", uploadId}});
    return fileId;
}

qint64 CloudSession::driveSpaceUsed()
{
    const QJsonObject info = drivePost(QStringLiteral("/adrive/v1.0/user/getSpaceInfo"), {{"drive_id", Settings::driveId.get()}});
    return qint64(info.value(QStringLiteral("personal_space_info")).toObject().value(QStringLiteral("used_size")).toDouble());
}

void CloudSession::setCapacity(qint64 bytes)
{
    post(QStringLiteral("/dev/capacity"), {{"bytes", double(bytes)}});
}

void CloudSession::revokeDrive()
{
    post(QStringLiteral("/dev/revokeDrive?userEmail=") + email(), QJsonObject());
}

} // namespace lumora::test
