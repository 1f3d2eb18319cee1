#pragma once

#include "models/drive_list_item.h"

#include <QList>
#include <QString>

// One folder still to be listed: the marker of its next page ("" for the first) and the number of
// its listing, which marks every child the listing meets so that children it never met can be
// dropped once its last page is stored. `updatedAt` is the folder's time the listing is taken at.
struct WalkJob
{
    QString folderId;
    QString marker;
    qint64 listing = 0;
    QString updatedAt;
};

// One entry of a listing as the index keeps it.
struct ListedEntry
{
    DriveListItem item;
    QString updatedAt;
    QString contentHash;
};

// A folder's time as the drive reported it, from a search for changed folders.
struct FolderStamp
{
    QString folderId;
    QString updatedAt;
};
