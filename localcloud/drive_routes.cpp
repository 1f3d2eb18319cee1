#include "file_kind.h"
#include "http_util.h"
#include "item_writer.h"
#include "json_body.h"
#include "listing.h"
#include "query_language.h"
#include "routes.h"
#include "services.h"
#include "transfer_paths.h"

#include <QDateTime>
#include <QJsonArray>

#include <httplib.h>

namespace localcloud {

namespace {

constexpr qint64 kDefaultUrlLifetimeSec = 900;
constexpr qint64 kMaxUrlLifetimeSec = 14400;
constexpr qint64 kUploadUrlLifetimeSec = 3600;

// One authorised drive request: the caller's drive and the request body.
struct DriveCall
{
    std::shared_ptr<Drive> drive;
    JsonBody body;
    ItemWriter writer;
};

std::shared_ptr<Drive> authorisedDrive(Services &s, const httplib::Request &req)
{
    const QString header = QString::fromStdString(req.get_header_value("Authorization"));
    const QString token = header.startsWith(QLatin1String("Bearer ")) ? header.mid(7).trimmed() : QString();
    const DriveTokens::Result result = s.driveTokens.check(token);
    if (result.check == DriveTokens::Check::Expired)
        throw DriveError(401, QStringLiteral("AccessTokenExpired"), QStringLiteral("AccessToken is expired."));
    if (result.check == DriveTokens::Check::Invalid)
        throw DriveError(401, QStringLiteral("AccessTokenInvalid"), QStringLiteral("AccessToken is invalid."));
    return s.drives.drive(result.driveId);
}

DriveCall openCall(Services &s, const httplib::Request &req)
{
    std::shared_ptr<Drive> drive = authorisedDrive(s, req);
    JsonBody body = JsonBody::parse(req.body);
    if (body.text("drive_id") != drive->id())
        throw DriveError(403, QStringLiteral("PermissionDenied"), QStringLiteral("The access token is not for this drive."));
    return {std::move(drive), std::move(body), ItemWriter(s.signer, s.facts, baseUrlOf(req))};
}

QJsonArray itemsOf(const DriveCall &call, const Page &page)
{
    QJsonArray items;
    for (const FileRecord &record : page.items)
        items.append(call.writer.item(record));
    return items;
}

// Whether an entry is of one of the wanted categories (a comma-separated list; none: any);
// folders always are, as the drive lists them beside the files of any category.
bool inCategories(const DriveEntry &e, const QStringList &wanted)
{
    return wanted.isEmpty() || e.folder || wanted.contains(fileKindOf(extensionOf(e.name)).category);
}

// Whether an entry is of the wanted type ("all", "file" or "folder"; none: any).
bool ofType(const DriveEntry &e, const QString &type)
{
    return type.isEmpty() || type == "all" || e.folder == (type == "folder");
}

void list(Services &s, const httplib::Request &req, httplib::Response &res)
{
    const DriveCall call = openCall(s, req);
    const QStringList categories = call.body.optText("category").value_or(QString()).split(',', Qt::SkipEmptyParts);
    const QString type = call.body.optText("type").value_or(QString());
    if (!type.isEmpty() && type != "file" && type != "folder" && type != "all")
        throw BadInput(QStringLiteral("type must be all, file or folder"));
    PageRequest request = pageRequestOf(orderingOf(call.body.optText("order_by"), call.body.optText("order_direction")),
                                        call.body.optText("marker"),
                                        pageLimitOf(call.body.optInteger("limit"), s.options.pageSize));
    request.keep = [&categories, &type](const DriveEntry &e) { return inCategories(e, categories) && ofType(e, type); };
    const Page page = call.drive->childPage(call.body.text("parent_file_id"), request);
    sendJson(res, {{"items", itemsOf(call, page)}, {"next_marker", page.nextMarker}});
}

QString fieldOf(const DriveEntry &e, const QString &field)
{
    if (field == "name") return e.name;
    if (field == "type") return e.folder ? "folder" : "file";
    if (field == "parent_file_id") return e.parentId;
    if (field == "file_id") return e.id;
    if (field == "created_at") return driveTime(e.createdMs);
    if (field == "updated_at") return driveTime(e.modifiedMs);
    if (e.folder) return {};
    if (field == "category") return fileKindOf(extensionOf(e.name)).category;
    if (field == "file_extension") return extensionOf(e.name);
    if (field == "size") return QString::number(e.size);
    return {};
}

void search(Services &s, const httplib::Request &req, httplib::Response &res)
{
    const DriveCall call = openCall(s, req);
    const QString text = call.body.optText("query").value_or(QString());
    std::optional<query::Node> filter;
    try {
        if (!text.trimmed().isEmpty())
            filter = query::parse(text);
    } catch (const query::QueryError &e) {
        throw BadInput(QStringLiteral("query is not valid: ") + QString::fromStdString(e.what()));
    }
    PageRequest request = pageRequestOf(orderingOf(call.body.optText("order_by")), call.body.optText("marker"),
                                        pageLimitOf(call.body.optInteger("limit"), s.options.pageSize));
    if (filter) {
        request.keep = [&filter](const DriveEntry &e) {
            return query::matches(*filter, [&e](const QString &field) { return fieldOf(e, field); });
        };
    }
    const Page page =
        call.drive->visiblePage(filter ? query::requiredEquality(*filter, "parent_file_id") : std::nullopt, request);
    QJsonObject body{{"items", itemsOf(call, page)}, {"next_marker", page.nextMarker}};
    if (call.body.optBool("return_total_count", false))
        body.insert("total_count", double(page.total));
    sendJson(res, body);
}

void get(Services &s, const httplib::Request &req, httplib::Response &res)
{
    const DriveCall call = openCall(s, req);
    sendJson(res, call.writer.item(call.drive->get(call.body.text("file_id"))));
}

void downloadUrl(Services &s, const httplib::Request &req, httplib::Response &res)
{
    const DriveCall call = openCall(s, req);
    const FileRecord record = call.drive->get(call.body.text("file_id"));
    if (record.entry.folder)
        throw DriveError(400, QStringLiteral("InvalidResource.FileTypeFolder"), QStringLiteral("A folder has no download address."));
    const qint64 lifetime = call.body.optInteger("expire_sec").value_or(kDefaultUrlLifetimeSec);
    if (lifetime < 1)
        throw BadInput(QStringLiteral("expire_sec must be positive"));
    const qint64 expiresAt = QDateTime::currentSecsSinceEpoch() + std::min(lifetime, kMaxUrlLifetimeSec);
    sendJson(res, {{"url", call.writer.signedUrl(downloadPath(record.driveId, record.entry.id), expiresAt)},
                   {"expiration", driveTime(expiresAt * 1000)},
                   {"method", "GET"},
                   {"size", double(record.entry.size)}});
}

NameMode nameModeOf(const std::optional<QString> &mode)
{
    if (!mode || mode->isEmpty() || *mode == "ignore")
        return NameMode::Ignore;
    if (*mode == "auto_rename")
        return NameMode::AutoRename;
    if (*mode == "refuse")
        return NameMode::Refuse;
    throw BadInput(QStringLiteral("check_name_mode must be ignore, auto_rename or refuse"));
}

// The parts an upload is sent in: part_info_list numbers them 1 to N (in any order); one when absent.
int partCountOf(const JsonBody &body)
{
    const std::optional<QJsonArray> parts = body.optArray("part_info_list");
    if (!parts || parts->isEmpty())
        return 1;
    if (parts->size() > Drive::kMaxParts)
        throw DriveError(400, QStringLiteral("InvalidParameter.PartNumber"),
                         QStringLiteral("An upload has at most %1 parts.").arg(Drive::kMaxParts));
    QList<bool> seen(parts->size(), false);
    for (const QJsonValue &part : *parts) {
        const qint64 number = part.toObject().value("part_number").toInteger(0);
        if (number < 1 || number > parts->size() || seen[number - 1])
            throw DriveError(400, QStringLiteral("InvalidParameter.PartNumber"),
                             QStringLiteral("part_info_list must number its parts 1 to %1.").arg(parts->size()));
        seen[number - 1] = true;
    }
    return int(parts->size());
}

// A pre_hash (the SHA-1 of the first kilobyte) that matches a stored file of the same size is
// answered with PreHashMatched: the client then sends the whole content's hash.
void refuseMatchedPreHash(const DriveCall &call)
{
    const std::optional<QString> preHash = call.body.optText("pre_hash");
    const std::optional<qint64> size = call.body.optInteger("size");
    if (preHash && !preHash->isEmpty() && size && call.drive->preHashMatches(*size, *preHash))
        throw DriveError(409, QStringLiteral("PreHashMatched"), QStringLiteral("Pre hash matched."));
}

void create(Services &s, const httplib::Request &req, httplib::Response &res)
{
    const DriveCall call = openCall(s, req);
    const QString type = call.body.text("type");
    if (type != "file" && type != "folder")
        throw BadInput(QStringLiteral("type must be file or folder"));
    const bool folder = type == "folder";
    const int partCount = folder ? 1 : partCountOf(call.body);
    if (!folder)
        refuseMatchedPreHash(call);
    const Drive::Created created = call.drive->create(call.body.text("parent_file_id"), call.body.text("name"), folder,
                                                      nameModeOf(call.body.optText("check_name_mode")),
                                                      s.capacityBytes.load(), partCount);
    const DriveEntry &e = created.record.entry;
    QJsonObject body{{"drive_id", created.record.driveId}, {"file_id", e.id},       {"parent_file_id", e.parentId},
                     {"file_name", e.name},                {"type", type},          {"exist", created.exists},
                     {"rapid_upload", false},              {"status", "available"}};
    if (e.pending) {
        const qint64 expiresAt = QDateTime::currentSecsSinceEpoch() + kUploadUrlLifetimeSec;
        QJsonArray parts;
        for (int number = 1; number <= e.partCount; ++number) {
            const QString path = uploadPath(created.record.driveId, e.id, e.uploadId, number);
            parts.append(QJsonObject{{"part_number", number}, {"upload_url", call.writer.signedUrl(path, expiresAt)}});
        }
        body.insert("upload_id", e.uploadId);
        body.insert("part_info_list", parts);
    }
    sendJson(res, body);
}

void complete(Services &s, const httplib::Request &req, httplib::Response &res)
{
    const DriveCall call = openCall(s, req);
    sendJson(res, call.writer.item(call.drive->complete(call.body.text("file_id"), call.body.text("upload_id"))));
}

void trash(Services &s, const httplib::Request &req, httplib::Response &res)
{
    const DriveCall call = openCall(s, req);
    const FileRecord record = call.drive->trash(call.body.text("file_id"));
    sendJson(res, {{"drive_id", record.driveId}, {"file_id", record.entry.id}, {"async_task_id", ""}});
}

void driveInfo(Services &s, const httplib::Request &req, httplib::Response &res)
{
    const std::shared_ptr<Drive> drive = authorisedDrive(s, req);
    sendJson(res, {{"user_id", drive->id()}, {"name", "Lumora"}, {"avatar", ""}, {"default_drive_id", drive->id()}});
}

void spaceInfo(Services &s, const httplib::Request &req, httplib::Response &res)
{
    const std::shared_ptr<Drive> drive = authorisedDrive(s, req);
    const QJsonObject space{{"used_size", double(drive->spaceUsed())}, {"total_size", double(s.capacityBytes.load())}};
    sendJson(res, {{"personal_space_info", space}});
}

} // namespace

void addDriveRoutes(httplib::Server &http, Services &s)
{
    const auto route = [&s](void (*fn)(Services &, const httplib::Request &, httplib::Response &)) {
        return guarded(ErrorStyle::Drive, [&s, fn](const httplib::Request &req, httplib::Response &res) { fn(s, req, res); });
    };
    http.Post("/adrive/v1.0/user/getDriveInfo", route(driveInfo));
    http.Post("/adrive/v1.0/user/getSpaceInfo", route(spaceInfo));
    http.Post("/adrive/v1.0/openFile/list", route(list));
    http.Post("/adrive/v1.0/openFile/search", route(search));
    http.Post("/adrive/v1.0/openFile/get", route(get));
    http.Post("/adrive/v1.0/openFile/getDownloadUrl", route(downloadUrl));
    http.Post("/adrive/v1.0/openFile/create", route(create));
    http.Post("/adrive/v1.0/openFile/complete", route(complete));
    http.Post("/adrive/v1.0/openFile/recyclebin/trash", route(trash));
}

} // namespace localcloud
