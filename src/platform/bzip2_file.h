#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

// A bzip2 stream could not be written or read back: the message says why, fit to log.
class Bzip2Error : public std::runtime_error
{
public:
    explicit Bzip2Error(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
    QString message() const { return QString::fromStdString(what()); }
};

// bzip2 through libbz2, streamed in chunks so memory stays small whatever the file size.
// Both block on file I/O and CPU: on the UI thread run them on the thread pool.
namespace Bzip2File {

// Compresses the file `source` into `target` as one standard bzip2 stream. `target` is replaced
// only once it is complete.
void compress(const QString &source, const QString &target);

// Decompresses `compressed` (one or more concatenated bzip2 streams) into `target`. Throws,
// leaving no `target`, when the data is not bzip2, is cut short or would expand past `maxBytes`.
void decompress(const QByteArray &compressed, const QString &target, qint64 maxBytes);

} // namespace Bzip2File
