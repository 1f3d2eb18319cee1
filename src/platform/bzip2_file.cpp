#include "platform/bzip2_file.h"

#include <QFile>
#include <QSaveFile>

#include <bzlib.h>

#include <algorithm>
#include <array>
#include <limits>

namespace Bzip2File {

namespace {
constexpr int BlockSize100k = 9;
constexpr qsizetype ChunkBytes = 256 * 1024;

[[noreturn]] void fail(const QString &what, int code)
{
    throw Bzip2Error(QStringLiteral("%1（bzip2 错误 %2）").arg(what).arg(code));
}

void write(QSaveFile &file, const char *data, qint64 size)
{
    if (file.write(data, size) != size)
        throw Bzip2Error(QStringLiteral("无法写入 %1：%2").arg(file.fileName(), file.errorString()));
}

void commit(QSaveFile &file)
{
    if (!file.commit())
        throw Bzip2Error(QStringLiteral("无法保存 %1：%2").arg(file.fileName(), file.errorString()));
}

// Ends the stream's engine on every path out, thrown or not.
struct CompressGuard
{
    bz_stream &stream;
    ~CompressGuard() { BZ2_bzCompressEnd(&stream); }
};
struct DecompressGuard
{
    bz_stream *stream;
    ~DecompressGuard()
    {
        if (stream)
            BZ2_bzDecompressEnd(stream);
    }
};
} // namespace

void compress(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw Bzip2Error(QStringLiteral("无法读取 %1：%2").arg(source, in.errorString()));
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        throw Bzip2Error(QStringLiteral("无法写入 %1：%2").arg(target, out.errorString()));

    bz_stream stream{};
    if (const int rc = BZ2_bzCompressInit(&stream, BlockSize100k, 0, 0); rc != BZ_OK)
        fail(QStringLiteral("无法开始压缩"), rc);
    CompressGuard guard{stream};
    std::array<char, ChunkBytes> output;
    QByteArray input;
    int action = BZ_RUN;
    for (;;) {
        if (stream.avail_in == 0 && action == BZ_RUN) {
            input = in.read(ChunkBytes);
            if (in.error() != QFileDevice::NoError)
                throw Bzip2Error(QStringLiteral("无法读取 %1：%2").arg(source, in.errorString()));
            stream.next_in = input.data();
            stream.avail_in = unsigned(input.size());
            if (input.isEmpty())
                action = BZ_FINISH;
        }
        stream.next_out = output.data();
        stream.avail_out = unsigned(output.size());
        const int rc = BZ2_bzCompress(&stream, action);
        if (rc != BZ_RUN_OK && rc != BZ_FINISH_OK && rc != BZ_STREAM_END)
            fail(QStringLiteral("压缩失败"), rc);
        write(out, output.data(), qint64(output.size() - stream.avail_out));
        if (rc == BZ_STREAM_END)
            break;
    }
    commit(out);
}

void decompress(const QByteArray &compressed, const QString &target, qint64 maxBytes)
{
    if (compressed.isEmpty())
        throw Bzip2Error(QStringLiteral("下载的数据为空"));
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        throw Bzip2Error(QStringLiteral("无法写入 %1：%2").arg(target, out.errorString()));

    bz_stream stream{};
    DecompressGuard guard{nullptr};
    std::array<char, ChunkBytes> output;
    const char *next = compressed.constData();
    qint64 left = compressed.size();
    qint64 written = 0;
    // One pass per stream: bzip2 tools write concatenated streams for parallel or appended output.
    while (left > 0) {
        stream = bz_stream{};
        if (const int rc = BZ2_bzDecompressInit(&stream, 0, 0); rc != BZ_OK)
            fail(QStringLiteral("无法开始解压"), rc);
        guard.stream = &stream;
        stream.next_in = const_cast<char *>(next);
        stream.avail_in = unsigned(std::min<qint64>(left, std::numeric_limits<unsigned>::max()));
        int rc = BZ_OK;
        while (rc != BZ_STREAM_END) {
            stream.next_out = output.data();
            stream.avail_out = unsigned(output.size());
            rc = BZ2_bzDecompress(&stream);
            if (rc != BZ_OK && rc != BZ_STREAM_END)
                fail(QStringLiteral("数据不是有效的 bzip2 压缩数据"), rc);
            const qint64 produced = qint64(output.size() - stream.avail_out);
            written += produced;
            if (written > maxBytes)
                throw Bzip2Error(QStringLiteral("解压后的数据超过 %1 字节的上限").arg(maxBytes));
            write(out, output.data(), produced);
            if (rc == BZ_OK && stream.avail_in == 0 && produced == 0)
                fail(QStringLiteral("bzip2 数据不完整"), BZ_UNEXPECTED_EOF);
        }
        const qint64 consumed = qint64(stream.next_in - next);
        next += consumed;
        left -= consumed;
        BZ2_bzDecompressEnd(&stream);
        guard.stream = nullptr;
    }
    commit(out);
}

} // namespace Bzip2File
