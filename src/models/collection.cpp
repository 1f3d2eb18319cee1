#include "models/collection.h"

#include "models/record_fields.h"

Collection Collection::fromRow(const DbRow &row)
{
    Collection collection;
    collection.id = RecordFields::integer(row, "id");
    collection.collectionName = RecordFields::text(row, "collectionName");
    collection.createTime = RecordFields::text(row, "createTime");
    // The flag is not kept, but a value other than an integer or NULL marks a damaged row.
    if (row.contains(QLatin1String("isFavorite")))
        RecordFields::optionalInteger(row, "isFavorite");
    if (row.contains(QLatin1String("num")))
        collection.num = RecordFields::integer(row, "num");
    return collection;
}

QString Collection::nameProblem(const QString &name)
{
    return name.trimmed().isEmpty() ? QStringLiteral("请输入歌单名称") : QString();
}
