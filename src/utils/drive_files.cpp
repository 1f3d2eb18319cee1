#include "utils/drive_files.h"

#include "platform/settings.h"
#include "utils/dio_util.h"

#include <QJsonArray>
#include <QUrl>

namespace {
const QString ListPath = QStringLiteral("/adrive/v1.0/openFile/list");

QJsonObject onDrive(QJsonObject body)
{
    body.insert(QStringLiteral("drive_id"), Settings::driveId.get());
    return body;
}

QCoro::Task<QJsonObject> post(QString path, QJsonObject body)
{
    auto request = DioUtil::instance().request(path, DioMethod::post, {}, onDrive(body), nullptr,
                                               DriveFiles::driveOptions());
    const DioBody reply = co_await std::move(request);
    co_return reply.object();
}

QString requiredText(const QJsonObject &object, const char *key, const QString &call)
{
    const QString value = object.value(QLatin1String(key)).toString();
    if (value.isEmpty())
        throw DriveReplyError(QStringLiteral("%1 的回复缺少 %2").arg(call, QLatin1String(key)));
    return value;
}
} // namespace

RequestOptions DriveFiles::driveOptions(QVariantMap extra)
{
    extra.insert(QStringLiteral("target"), QStringLiteral("aliYunDrive"));
    return RequestOptions(extra);
}

QString DriveFiles::withoutQuery(const QString &url)
{
    return QUrl(url).adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo).toString();
}

QCoro::Task<QList<DriveFiles::Item>> DriveFiles::list(QString parentFileId, bool newestFirst)
{
    QJsonObject body{{QStringLiteral("parent_file_id"), parentFileId}};
    if (newestFirst) {
        body.insert(QStringLiteral("order_by"), QStringLiteral("created_at"));
        body.insert(QStringLiteral("order_direction"), QStringLiteral("DESC"));
    }
    auto request = post(ListPath, body);
    const QJsonObject reply = co_await std::move(request);
    if (!reply.value(QStringLiteral("items")).isArray())
        throw DriveReplyError(QStringLiteral("list 的回复缺少 items"));
    QList<Item> items;
    for (const QJsonValue &value : reply.value(QStringLiteral("items")).toArray()) {
        const QJsonObject item = value.toObject();
        items.append(Item{requiredText(item, "file_id", QStringLiteral("list")), item.value(QStringLiteral("name")).toString()});
    }
    co_return items;
}

QCoro::Task<> DriveFiles::trash(QString fileId)
{
    auto request = post(QStringLiteral("/adrive/v1.0/openFile/recyclebin/trash"), {{QStringLiteral("file_id"), fileId}});
    co_await std::move(request);
}

QCoro::Task<DriveFiles::Upload> DriveFiles::create(QString parentFileId, QString name)
{
    const QJsonObject body{{QStringLiteral("parent_file_id"), parentFileId},
                           {QStringLiteral("name"), name},
                           {QStringLiteral("type"), QStringLiteral("file")},
                           {QStringLiteral("check_name_mode"), QStringLiteral("ignore")}};
    auto request = post(QStringLiteral("/adrive/v1.0/openFile/create"), body);
    const QJsonObject reply = co_await std::move(request);
    const QString call = QStringLiteral("create");
    const QJsonObject part = reply.value(QStringLiteral("part_info_list")).toArray().first().toObject();
    co_return Upload{requiredText(reply, "file_id", call), requiredText(reply, "upload_id", call),
                     requiredText(part, "upload_url", call)};
}

QCoro::Task<> DriveFiles::upload(QString uploadUrl, QByteArray bytes)
{
    auto request = DioUtil::instance().request(uploadUrl, DioMethod::put, {}, bytes, nullptr,
                                               driveOptions({{QStringLiteral("removeContentTypeHeader"), true}}));
    co_await std::move(request);
}

QCoro::Task<> DriveFiles::complete(Upload upload)
{
    auto request = post(QStringLiteral("/adrive/v1.0/openFile/complete"),
                        {{QStringLiteral("file_id"), upload.fileId}, {QStringLiteral("upload_id"), upload.uploadId}});
    co_await std::move(request);
}

QCoro::Task<QString> DriveFiles::downloadUrl(QString fileId)
{
    auto request = post(QStringLiteral("/adrive/v1.0/openFile/getDownloadUrl"), {{QStringLiteral("file_id"), fileId}});
    const QJsonObject reply = co_await std::move(request);
    co_return requiredText(reply, "url", QStringLiteral("getDownloadUrl"));
}

QCoro::Task<QByteArray> DriveFiles::download(QString url)
{
    auto request = DioUtil::instance().request(url, DioMethod::get, {}, {}, nullptr,
                                               driveOptions({{QStringLiteral("aliYunDriveDownload"), true}}));
    const DioBody reply = co_await std::move(request);
    co_return reply.bytes;
}
