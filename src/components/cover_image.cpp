/*
 * Decodes a picture file at a reduced size, either on the calling thread or as a coroutine that
 * awaits the same work on Qt's global thread pool.
 */
#include "components/cover_image.h"

#include <QCoroFuture>
#include <QImageReader>
#include <QtConcurrent>

namespace CoverImage {

QImage readScaled(const QString &path, int pixels)
{
    QImageReader reader(path);
    const QSize size = reader.size();
    // A 1000 × 500 picture asked for at 100 becomes 200 × 100; one whose size is unknown
    // beforehand is decoded unscaled.
    if (size.isValid())
        reader.setScaledSize(size.scaled(pixels, pixels, Qt::KeepAspectRatioByExpanding));
    return reader.read();
}

QCoro::Task<QImage> readScaledAsync(QString path, int pixels)
{
    QFuture<QImage> decoding = QtConcurrent::run([path, pixels] { return readScaled(path, pixels); });
    co_return co_await decoding;
}

} // namespace CoverImage
