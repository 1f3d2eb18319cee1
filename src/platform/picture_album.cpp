/*
 * Puts picture bytes into the album under a name not yet taken there. save() works out the folder
 * on the calling thread, hands the blocking work to a thread-pool thread and awaits its future.
 * The worker creates the folder, picks the name and writes; a failure comes back as text in
 * Saved::error.
 */
#include "platform/picture_album.h"

#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtConcurrent>

namespace {
QString freePath(const QDir &dir, const QString &fileName)
{
    const QFileInfo name(fileName);
    QString path = dir.filePath(fileName);
    // A taken "a.b.jpg" becomes "a.b (2).jpg", then "a.b (3).jpg": the number goes before the last
    // suffix only.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(QStringLiteral("%1 (%2).%3").arg(name.completeBaseName()).arg(n).arg(name.suffix()));
    return path;
}

PictureAlbum::Saved writeInto(const QByteArray &bytes, const QString &folder, const QString &fileName)
{
    QDir dir(folder);
    if (!dir.mkpath(QStringLiteral(".")))
        return {{}, QStringLiteral("无法创建文件夹 %1").arg(folder)};
    const QString path = freePath(dir, fileName);
    QSaveFile file(path);
    // The bytes reach the final name only at commit(), so a failed write leaves no partial picture
    // there.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return {{}, QStringLiteral("无法写入 %1：%2").arg(path, file.errorString())};
    return {path, {}};
}
} // namespace

QString PictureAlbum::folder()
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return pictures.isEmpty() ? QDir::homePath() + QStringLiteral("/Pictures") : pictures;
}

QCoro::Task<PictureAlbum::Saved> PictureAlbum::save(QByteArray bytes, QString fileName)
{
    QFuture<Saved> writing = QtConcurrent::run(writeInto, bytes, folder(), fileName);
    co_return co_await writing;
}
