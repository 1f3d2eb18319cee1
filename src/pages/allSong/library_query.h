#pragma once

#include "models/drive_list_item.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The drive requests of one library page: the sort table and the bodies of the listing and the
// search request.
namespace LibraryQuery {

struct SortOrder
{
    QString field;      // "created_at" or "name_enhanced"
    QString direction;  // "DESC" or "ASC"
};

// 1 newest first, 2 oldest first, 3 names Z-A, any other value names A-Z.
SortOrder sortOrder(qint64 sortType);
// The menu text of a sort type.
QString sortLabel(qint64 sortType);

// Backslashes and single quotes of user text are written with a backslash in front, so no
// text can close the quoted string and change the drive query.
QString escapeQueryText(const QString &text);
QString searchQuery(const QString &parentFileId, const QString &searchText);

// Body of "/adrive/v1.0/openFile/list" (searchText empty) or "/adrive/v1.0/openFile/search".
QJsonObject pageRequestBody(const QString &driveId, const QString &parentFileId, const std::optional<QString> &marker,
                            qint64 sortType, const QString &searchText);
QString pageRequestPath(const QString &searchText);
// The files and folders of a listing or search reply. A reply without an "items" list is
// malformed, not an empty folder: throws RecordError.
QList<DriveListItem> pageItems(const QJsonObject &reply);

} // namespace LibraryQuery
