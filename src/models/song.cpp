#include "models/song.h"

#include "models/drive_list_item.h"
#include "models/record_fields.h"

#include <QJsonValue>

namespace {
template<typename T>
QJsonValue orNull(const std::optional<T> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

// The five fields a database row and a play-queue entry both carry, under the same names.
template<typename Source>
Song withFieldsOf(const Source &source)
{
    Song song;
    song.songId = RecordFields::text(source, "songId");
    song.songName = RecordFields::text(source, "songName");
    song.createTime = RecordFields::text(source, "createTime");
    song.fileSize = RecordFields::integer(source, "fileSize");
    song.fileExtension = RecordFields::text(source, "fileExtension");
    return song;
}
} // namespace

Song Song::fromRow(const DbRow &row)
{
    Song song = withFieldsOf(row);
    song.id = RecordFields::integer(row, "id");
    return song;
}

Song Song::fromDriveItem(const DriveListItem &item)
{
    // A folder has neither size nor extension and never becomes a song.
    if (!item.size || !item.fileExtension)
        throw RecordError(QStringLiteral("%1 不是文件，没有大小或扩展名").arg(item.name));
    Song song;
    song.songId = item.fileId;
    song.songName = item.name;
    song.fileSize = *item.size;
    song.fileExtension = *item.fileExtension;
    song.createTime = item.createdAt;
    return song;
}

Song Song::fromJson(const QJsonObject &map)
{
    return withFieldsOf(map);
}

QJsonObject Song::toJson() const
{
    return QJsonObject{{QStringLiteral("id"), orNull(id)},
                       {QStringLiteral("songId"), songId},
                       {QStringLiteral("songName"), songName},
                       {QStringLiteral("songUrl"), orNull(songUrl)},
                       {QStringLiteral("songImgUrl"), QJsonValue(QJsonValue::Null)},
                       {QStringLiteral("fileSize"), fileSize},
                       {QStringLiteral("fileExtension"), fileExtension},
                       {QStringLiteral("createTime"), createTime}};
}

QVariantMap Song::toRowValues() const
{
    return QVariantMap{{QStringLiteral("songId"), songId},
                       {QStringLiteral("songName"), songName},
                       {QStringLiteral("fileSize"), fileSize},
                       {QStringLiteral("fileExtension"), fileExtension},
                       {QStringLiteral("createTime"), createTime}};
}
