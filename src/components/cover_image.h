#pragma once

#include <QCoroTask>
#include <QImage>
#include <QString>

// Cover pictures are decoded and scaled on the thread pool: a page of new covers, or a large
// embedded picture in the play bar, must not stall the UI thread.
namespace CoverImage {

// The picture at `path` decoded at about `pixels` × `pixels` (cropped to fill later); a null
// image when the file cannot be read as a picture.
QImage readScaled(const QString &path, int pixels);
QCoro::Task<QImage> readScaledAsync(QString path, int pixels);

} // namespace CoverImage
