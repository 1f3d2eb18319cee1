#include "models/drive_list_item.h"

#include "models/record_fields.h"

// The drive's replies have named the metadata both ways: camel case and the SDK models' snake case.
std::optional<QString> DriveListItem::coverAddressOf(const QJsonObject &item)
{
    const QJsonObject preview = item.value(QStringLiteral("video_preview_metadata")).toObject();
    for (const auto &[meta, url] : {std::pair("audioMusicMeta", "coverUrl"), std::pair("audio_music_meta", "cover_url")}) {
        const QJsonValue music = preview.value(QLatin1String(meta));
        if (music.isObject())
            return RecordFields::optionalText(music.toObject(), url);
    }
    return QString();
}

DriveListItem DriveListItem::fromJson(const QJsonObject &item)
{
    DriveListItem entry;
    entry.isFile = item.value(QStringLiteral("type")).toString() == QStringLiteral("file");
    entry.driveId = RecordFields::text(item, "drive_id");
    entry.parentFileId = RecordFields::text(item, "parent_file_id");
    entry.fileId = RecordFields::text(item, "file_id");
    entry.thumbnail = coverAddressOf(item);
    entry.name = RecordFields::text(item, "name");
    entry.size = RecordFields::optionalInteger(item, "size");
    entry.fileExtension = RecordFields::optionalText(item, "file_extension");
    entry.createdAt = RecordFields::text(item, "created_at");
    entry.updatedAt = RecordFields::optionalText(item, "update_at");
    return entry;
}

QList<DriveListItem> DriveListItem::listFromJson(const QJsonArray &items)
{
    QList<DriveListItem> list;
    list.reserve(items.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        try {
            list.append(fromJson(items.at(i).toObject()));
        } catch (const RecordError &error) {
            throw RecordError(QStringLiteral("列表第 %1 项：%2").arg(i + 1).arg(error.message()));
        }
    }
    return list;
}
