#include "pages/allSong/library_query.h"

#include "models/record_fields.h"

namespace LibraryQuery {

SortOrder sortOrder(qint64 sortType)
{
    switch (sortType) {
    case 1: return {QStringLiteral("created_at"), QStringLiteral("DESC")};
    case 2: return {QStringLiteral("created_at"), QStringLiteral("ASC")};
    case 3: return {QStringLiteral("name_enhanced"), QStringLiteral("DESC")};
    default: return {QStringLiteral("name_enhanced"), QStringLiteral("ASC")};
    }
}

QString sortLabel(qint64 sortType)
{
    switch (sortType) {
    case 1: return QStringLiteral("创建时间 (新-旧)");
    case 2: return QStringLiteral("创建时间 (旧-新)");
    case 3: return QStringLiteral("名称排序 (Z-A)");
    default: return QStringLiteral("名称排序 (A-Z)");
    }
}

QString escapeQueryText(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\\' || c == u'\'')
            escaped.append(u'\\');
        escaped.append(c);
    }
    return escaped;
}

QString searchQuery(const QString &parentFileId, const QString &searchText)
{
    return QStringLiteral("parent_file_id = '") + parentFileId + QStringLiteral("' and name match '")
           + escapeQueryText(searchText) + QStringLiteral("' and category = 'audio'");
}

QJsonObject pageRequestBody(const QString &driveId, const QString &parentFileId, const std::optional<QString> &marker,
                            qint64 sortType, const QString &searchText)
{
    QJsonObject body;
    body.insert(QStringLiteral("drive_id"), driveId);
    body.insert(QStringLiteral("marker"), marker ? QJsonValue(*marker) : QJsonValue(QJsonValue::Null));
    body.insert(QStringLiteral("fields"), QStringLiteral("*"));
    const SortOrder order = sortOrder(sortType);
    if (!searchText.isEmpty()) {
        body.insert(QStringLiteral("query"), searchQuery(parentFileId, searchText));
        body.insert(QStringLiteral("order_by"), order.field + u' ' + order.direction);
        return body;
    }
    body.insert(QStringLiteral("parent_file_id"), parentFileId);
    body.insert(QStringLiteral("category"), QStringLiteral("audio"));
    body.insert(QStringLiteral("order_by"), order.field);
    body.insert(QStringLiteral("order_direction"), order.direction);
    return body;
}

QString pageRequestPath(const QString &searchText)
{
    return searchText.isEmpty() ? QStringLiteral("/adrive/v1.0/openFile/list")
                                : QStringLiteral("/adrive/v1.0/openFile/search");
}

QList<DriveListItem> pageItems(const QJsonObject &reply)
{
    const QJsonValue items = reply.value(QStringLiteral("items"));
    if (!items.isArray())
        throw RecordError(QStringLiteral("列表回复中没有 items"));
    return DriveListItem::listFromJson(items.toArray());
}

} // namespace LibraryQuery
