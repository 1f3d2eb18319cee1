#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// One entry of a drive folder listing, file or folder.
struct DriveListItem
{
    bool isFile = false;
    QString driveId;
    QString parentFileId;
    QString fileId;
    std::optional<QString> thumbnail;          // cover address; "" when the item has no music metadata
    std::optional<QString> thumbnailFilePath;  // not filled by the listing
    QString name;
    std::optional<qint64> size;                // absent for folders
    std::optional<QString> fileExtension;      // absent for folders
    QString createdAt;
    std::optional<QString> updatedAt;

    // The cover address of a drive item: "" when it has no music metadata, none when the metadata
    // holds no address. Throws RecordError when the address is not text.
    static std::optional<QString> coverAddressOf(const QJsonObject &item);
    // Throws RecordError when a required text field is missing or not text.
    static DriveListItem fromJson(const QJsonObject &item);
    // The whole listing, or RecordError (naming the entry) when any entry is malformed.
    static QList<DriveListItem> listFromJson(const QJsonArray &items);
};
