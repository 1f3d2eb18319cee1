#pragma once

#include "utils/dio/request_options.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <stdexcept>

// A drive reply lacked what the call needs (an id, an address): the message names it.
class DriveReplyError : public std::runtime_error
{
public:
    explicit DriveReplyError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
};

// The drive's file calls, through DioUtil with the drive target, on the drive of the settings
// value `driveId`. Transport failures throw DioException (already shown by the interceptor);
// replies without the fields read throw DriveReplyError.
class DriveFiles
{
public:
    struct Item
    {
        QString fileId;
        QString name;
    };
    struct Upload
    {
        QString fileId;
        QString uploadId;
        QString uploadUrl;
    };

    // Options of a request to the drive's open API; `extra` adds further marks.
    static RequestOptions driveOptions(QVariantMap extra = {});
    // An address for logs: signed addresses carry their signature in the query.
    static QString withoutQuery(const QString &url);

    // The first page of a folder, newest first when `newestFirst`, else in the drive's order.
    static QCoro::Task<QList<Item>> list(QString parentFileId, bool newestFirst);
    static QCoro::Task<> trash(QString fileId);
    // A new file in `parentFileId` with one upload part, named as given even beside a namesake.
    static QCoro::Task<Upload> create(QString parentFileId, QString name);
    // PUT without a Content-Type header: the address is signed without one.
    static QCoro::Task<> upload(QString uploadUrl, QByteArray bytes);
    static QCoro::Task<> complete(Upload upload);
    static QCoro::Task<QString> downloadUrl(QString fileId);
    static QCoro::Task<QByteArray> download(QString url);
};
