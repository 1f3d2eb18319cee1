#pragma once

#include <QString>

namespace localcloud {

// Paths of the signed transfer addresses; the routes that serve them match the same shapes.
inline QString downloadPath(const QString &driveId, const QString &fileId)
{
    return QStringLiteral("/files/%1/%2").arg(driveId, fileId);
}

inline QString coverPath(const QString &driveId, const QString &fileId)
{
    return QStringLiteral("/covers/%1/%2").arg(driveId, fileId);
}

inline QString uploadPath(const QString &driveId, const QString &fileId, const QString &uploadId, int partNumber)
{
    return QStringLiteral("/uploads/%1/%2/%3/%4").arg(driveId, fileId, uploadId).arg(partNumber);
}

} // namespace localcloud
