#include "pages/auth/ali_login/drive_folder_setup.h"

#include "framework/registry.h"
#include "pages/home/home_controller.h"
#include "platform/logger.h"
#include "platform/settings.h"
#include "utils/db_util.h"
#include "utils/dio/request_body.h"
#include "utils/dio_util.h"
#include "utils/drive_files.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

namespace DriveFolderSetup {

namespace {
const Logger s_log("AliLoginController");
const QString MusicRoot = QStringLiteral("Lumora音乐");
const QString Library = QStringLiteral("音乐库");
const QString UserData = QStringLiteral("用户数据");
const QString SearchPath = QStringLiteral("/adrive/v1.0/openFile/search");

QJsonObject searchBody(const QString &query)
{
    QJsonObject body;
    body.insert(QStringLiteral("drive_id"), Settings::driveId.get());
    body.insert(QStringLiteral("query"), query);
    body.insert(QStringLiteral("return_total_count"), true);
    return body;
}

QJsonObject createBody(const QString &parentId, const QString &name)
{
    QJsonObject body;
    body.insert(QStringLiteral("drive_id"), Settings::driveId.get());
    body.insert(QStringLiteral("parent_file_id"), parentId);
    body.insert(QStringLiteral("name"), name);
    body.insert(QStringLiteral("type"), QStringLiteral("folder"));
    body.insert(QStringLiteral("check_name_mode"), QStringLiteral("auto_rename"));
    return body;
}

QJsonObject driveInfoRecord()
{
    QJsonObject body;
    body.insert(QStringLiteral("driveId"), Settings::driveId.get());
    body.insert(QStringLiteral("userDataFileId"), Settings::userDataFileId.get());
    body.insert(QStringLiteral("musicLibraryFileId"), Settings::musicLibraryFileId.get());
    return body;
}

// Stores the id of one of the two sub-folders under its settings key.
void storeSubFolder(const QString &name, const QString &fileId)
{
    if (name == Library)
        Settings::musicLibraryFileId.set(fileId);
    else if (name == UserData)
        Settings::userDataFileId.set(fileId);
}

QCoro::Task<QJsonObject> drivePost(QString path, QJsonObject body)
{
    auto request = DioUtil::instance().request(path, DioMethod::post, QVariantMap(), body, nullptr, DriveFiles::driveOptions());
    const DioBody reply = co_await std::move(request);
    co_return reply.object();
}

QCoro::Task<QString> createFolder(QString parentId, QString name)
{
    auto request = drivePost(QStringLiteral("/adrive/v1.0/openFile/create"), createBody(parentId, name));
    const QJsonObject created = co_await std::move(request);
    const QString fileId = created.value(QStringLiteral("file_id")).toString();
    storeSubFolder(name, fileId);
    co_return fileId;
}

QCoro::Task<> ensureSubFolders(QString rootId)
{
    auto search = drivePost(SearchPath, searchBody(subFolderQuery(rootId)));
    const QJsonObject found = co_await std::move(search);
    bool haveLibrary = false;
    bool haveUserData = false;
    if (found.value(QStringLiteral("total_count")).toInteger() > 0) {
        const QJsonArray items = found.value(QStringLiteral("items")).toArray();
        for (const QJsonValue &value : items) {
            const QString name = value.toObject().value(QStringLiteral("name")).toString();
            storeSubFolder(name, value.toObject().value(QStringLiteral("file_id")).toString());
            haveLibrary = haveLibrary || name == Library;
            haveUserData = haveUserData || name == UserData;
        }
    }
    if (!haveLibrary) {
        auto creating = createFolder(rootId, Library);
        co_await std::move(creating);
    }
    if (!haveUserData) {
        auto creating = createFolder(rootId, UserData);
        co_await std::move(creating);
    }
}

QCoro::Task<> finish()
{
    DbUtil::init();
    if (auto *home = framework::registry().find<HomeController>())
        home->isAliYunLogin.set(true);
    Settings::isAliYunLogin.set(true);
    auto request = DioUtil::instance().request(QStringLiteral("/updateAliYunDriveInfo"), DioMethod::post, QVariantMap(),
                                               driveInfoRecord());
    co_await std::move(request);
}
} // namespace

QString musicRootQuery()
{
    return QStringLiteral("type = 'folder' and name = 'Lumora音乐' and parent_file_id = 'root' ");
}

QString subFolderQuery(const QString &rootId)
{
    return QStringLiteral("parent_file_id = '") + rootId + QStringLiteral("' and (name = '音乐库' or name = '用户数据' )");
}

QCoro::Task<> exchangeCode(QString authCode)
{
    auto request = DioUtil::instance().request(QStringLiteral("/aliYunDriveCallback"), DioMethod::get,
                                               RequestBody::map(QStringLiteral("code"), authCode));
    const DioBody reply = co_await std::move(request);
    const QJsonObject data = reply.object().value(QStringLiteral("data")).toObject();
    Settings::aliYunAccessToken.set(data.value(QStringLiteral("accessToken")).toString());
    Settings::aliYunDriveExpiresIn.set(data.value(QStringLiteral("expiresIn")).toInteger());
    Settings::aliYunDriveTokenTime.set(QDateTime::currentMSecsSinceEpoch() / 1000.0);
}

QCoro::Task<Outcome> setUpFolders()
{
    auto asking = drivePost(QStringLiteral("/adrive/v1.0/user/getDriveInfo"), QJsonObject());
    const QJsonObject info = co_await std::move(asking);
    s_log.fine(QString::fromUtf8(QJsonDocument(info).toJson(QJsonDocument::Compact)));
    Settings::driveId.set(info.value(QStringLiteral("default_drive_id")).toString());

    auto search = drivePost(SearchPath, searchBody(musicRootQuery()));
    const QJsonObject roots = co_await std::move(search);
    const qint64 count = roots.value(QStringLiteral("total_count")).toInteger();
    if (count > 1)
        co_return Outcome::SeveralRoots;
    if (count == 1) {
        const QString rootId =
            roots.value(QStringLiteral("items")).toArray().at(0).toObject().value(QStringLiteral("file_id")).toString();
        auto ensuring = ensureSubFolders(rootId);
        co_await std::move(ensuring);
    } else {
        // A folder just made holds nothing: its sub-folders are made without searching for them.
        auto creatingRoot = createFolder(QStringLiteral("root"), MusicRoot);
        const QString rootId = co_await std::move(creatingRoot);
        auto creatingLibrary = createFolder(rootId, Library);
        co_await std::move(creatingLibrary);
        auto creatingUserData = createFolder(rootId, UserData);
        co_await std::move(creatingUserData);
    }
    auto finishing = finish();
    co_await std::move(finishing);
    co_return Outcome::Done;
}

} // namespace DriveFolderSetup
