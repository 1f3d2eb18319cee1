#pragma once

#include <QCoroTask>
#include <QString>

// The user's picture album: the XDG Pictures folder (~/Pictures when the desktop names none).
namespace PictureAlbum {
QString folder();

struct Saved
{
    QString path;  // where the picture went; empty on failure
    QString error; // why it failed
};
// Writes the bytes into the album under `fileName`, never over an existing file (a number is
// added instead); the writing runs off the UI thread.
QCoro::Task<Saved> save(QByteArray bytes, QString fileName);
} // namespace PictureAlbum
