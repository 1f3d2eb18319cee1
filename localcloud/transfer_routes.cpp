#include "byte_range.h"
#include "cover_art.h"
#include "file_kind.h"
#include "http_server.h"
#include "http_util.h"
#include "routes.h"
#include "services.h"

#include <QFile>

#include <httplib.h>

#include <algorithm>
#include <memory>

namespace localcloud {

namespace {

constexpr qint64 kChunkBytes = 256 * 1024;

// Checks the signed address and returns the drive it names.
std::shared_ptr<Drive> signedDrive(Services &s, const httplib::Request &req)
{
    switch (s.signer.verify(QString::fromStdString(req.path), queryParam(req, "expires"), queryParam(req, "sig"))) {
    case UrlSigner::Verdict::Valid:
        return s.drives.drive(pathMatch(req, 1));
    case UrlSigner::Verdict::Expired:
        throw DriveError(403, QStringLiteral("AccessDenied"), QStringLiteral("Request has expired."));
    case UrlSigner::Verdict::Forged:
        break;
    }
    throw DriveError(403, QStringLiteral("SignatureDoesNotMatch"), QStringLiteral("The request signature does not match."));
}

// Streams the file, or the one byte range asked for, in chunks.
void download(Services &s, const httplib::Request &req, httplib::Response &res)
{
    const FileRecord record = signedDrive(s, req)->get(pathMatch(req, 2));
    auto file = std::make_shared<QFile>(record.diskPath);
    if (record.entry.folder || !file->open(QIODevice::ReadOnly))
        throw DriveError(404, QStringLiteral("NotFound.FileId"), QStringLiteral("The file cannot be read."));
    const qint64 size = file->size();
    const ByteRange range = ByteRange::of(req.get_header_value(kClientRangeHeader), size);
    if (range.kind == ByteRange::Kind::Unsatisfiable) {
        res.set_header("Content-Range", "bytes */" + std::to_string(size));
        throw DriveError(416, QStringLiteral("InvalidRange"), QStringLiteral("The requested range cannot be served."));
    }
    const bool part = range.kind == ByteRange::Kind::Part;
    const qint64 first = part ? range.first : 0;
    const qint64 length = part ? range.length() : size;
    if (part) {
        res.status = 206;
        res.set_header("Content-Range",
                       "bytes " + std::to_string(range.first) + "-" + std::to_string(range.last) + "/" + std::to_string(size));
    }
    const std::string mime = fileKindOf(extensionOf(record.entry.name)).mimeType.toStdString();
    res.set_header("Accept-Ranges", "bytes");
    res.set_content_provider(size_t(length), mime, [file, first](size_t offset, size_t length, httplib::DataSink &sink) {
        if (!file->seek(first + qint64(offset)))
            return false;
        const QByteArray chunk = file->read(std::min<qint64>(qint64(length), kChunkBytes));
        return !chunk.isEmpty() && sink.write(chunk.constData(), size_t(chunk.size()));
    });
}

void cover(Services &s, const httplib::Request &req, httplib::Response &res)
{
    const FileRecord record = signedDrive(s, req)->get(pathMatch(req, 2));
    const std::optional<CoverArt> art = record.entry.folder ? std::nullopt : readCoverArt(record.diskPath);
    if (!art)
        throw DriveError(404, QStringLiteral("NotFound.Cover"), QStringLiteral("The file has no cover picture."));
    res.set_content(art->data.constData(), size_t(art->data.size()), art->mimeType.toStdString());
}

// The drive signs upload addresses without a content type, so a request that sends one fails.
void upload(Services &s, const httplib::Request &req, httplib::Response &res)
{
    const std::shared_ptr<Drive> drive = signedDrive(s, req);
    if (req.has_header("Content-Type"))
        throw DriveError(403, QStringLiteral("SignatureDoesNotMatch"),
                         QStringLiteral("The upload address is signed without a Content-Type header."));
    drive->storeUpload(pathMatch(req, 2), pathMatch(req, 3), pathMatch(req, 4).toInt(), req.body, s.capacityBytes.load());
    res.status = 200;
}

} // namespace

void addTransferRoutes(httplib::Server &http, Services &s)
{
    const auto route = [&s](void (*fn)(Services &, const httplib::Request &, httplib::Response &)) {
        return guarded(ErrorStyle::Drive, [&s, fn](const httplib::Request &req, httplib::Response &res) { fn(s, req, res); });
    };
    http.Get(R"(/files/([0-9]+)/([0-9a-f]+))", route(download));
    http.Get(R"(/covers/([0-9]+)/([0-9a-f]+))", route(cover));
    http.Put(R"(/uploads/([0-9]+)/([0-9a-f]+)/([0-9a-f]+)/([0-9]{1,5}))", route(upload));
}

} // namespace localcloud
