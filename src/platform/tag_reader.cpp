#include "platform/tag_reader.h"

#include "platform/partial_file_stream.h"
#include "platform/tag_formats.h"

#include <QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QtConcurrent>
#include <QtEndian>

#include <taglib/audioproperties.h>
#include <taglib/tfile.h>
#include <taglib/tfilestream.h>

#include <memory>

namespace {

constexpr qint64 SniffBytes = 64;
// Room after the leading tag for the first audio headers, and at the end for trailing tags.
constexpr qint64 AudioHeaderBytes = 16 * 1024;
constexpr qint64 DefaultTailBytes = 64 * 1024;
constexpr qint64 OggHeadBytes = 256 * 1024;

QByteArray readAt(TagLib::IOStream &stream, qint64 offset, qint64 length)
{
    stream.seek(long(offset));
    const TagLib::ByteVector block = stream.readBlock(static_cast<unsigned long>(length));
    return QByteArray(block.data(), qsizetype(block.size()));
}

// The size of an ID3v2 tag that `head` starts with, 0 when it starts with none.
qint64 id3v2Size(const QByteArray &head)
{
    if (!head.startsWith("ID3") || head.size() < 10)
        return 0;
    const auto byte = [&head](int i) { return qint64(static_cast<unsigned char>(head[i]) & 0x7f); };
    return 10 + (byte(6) << 21 | byte(7) << 14 | byte(8) << 7 | byte(9)) + ((head[5] & 0x10) ? 10 : 0);
}

// The bytes that tell a file's format: its first ones, or for an ID3v2 tag in front of FLAC
// audio those after the tag.
QByteArray contentHead(TagLib::IOStream &stream)
{
    const QByteArray head = readAt(stream, 0, SniffBytes);
    if (const qint64 tag = id3v2Size(head); tag > 0) {
        const QByteArray after = readAt(stream, tag, SniffBytes);
        if (after.startsWith("fLaC"))
            return after;
    }
    return head;
}

QString first(const QHash<QByteArray, QStringList> &values, const char *key)
{
    const QStringList list = values.value(key);
    return list.isEmpty() ? QString() : list.front();
}

int leadingNumber(const QString &text)
{
    qsizetype digits = 0;
    const QString trimmed = text.trimmed();
    while (digits < trimmed.size() && trimmed[digits].isDigit())
        ++digits;
    return trimmed.left(digits).toInt();
}

// "-6.54 dB", "0.988", "+1.2": the number the text starts with.
std::optional<double> leadingReal(const QString &text)
{
    const QString trimmed = text.trimmed();
    qsizetype end = 0;
    while (end < trimmed.size() && QStringLiteral("+-.0123456789eE").contains(trimmed[end]))
        ++end;
    bool ok = false;
    const double value = trimmed.left(end).toDouble(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

std::optional<double> r128Db(const QString &text)
{
    // Q7.8 fixed point, in 1/256 dB.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional(value / 256.0) : std::nullopt;
}

// The value of each field from the first tag that has it.
QHash<QByteArray, QStringList> mergedValues(const TagSources &sources)
{
    QHash<QByteArray, QStringList> values;
    for (const TagFields &tag : sources.tags) {
        QHash<QByteArray, QStringList> own;
        for (const auto &[key, text] : tag.decoded()) {
            const QString trimmed = key == "LYRICS" ? text : text.trimmed();
            if (!trimmed.isEmpty())
                own[key] << trimmed;
        }
        for (auto it = own.cbegin(); it != own.cend(); ++it) {
            if (!values.contains(it.key()))
                values.insert(it.key(), it.value());
        }
    }
    return values;
}

AudioTags assemble(const TagSources &sources, const TagLib::AudioProperties &audio)
{
    const QHash<QByteArray, QStringList> values = mergedValues(sources);
    AudioTags tags;
    tags.title = first(values, "TITLE");
    tags.artists = values.value("ARTIST");
    tags.author = first(values, "AUTHOR");
    if (tags.author.isEmpty())
        tags.author = first(values, "LYRICIST");
    tags.album = first(values, "ALBUM");
    tags.albumArtist = first(values, "ALBUMARTIST");
    tags.genre = first(values, "GENRE");
    tags.year = leadingNumber(first(values, "DATE"));
    tags.track = leadingNumber(first(values, "TRACKNUMBER"));
    tags.lyrics = first(values, "LYRICS");
    tags.loudness.trackGainDb = leadingReal(first(values, "REPLAYGAIN_TRACK_GAIN"));
    tags.loudness.trackPeak = leadingReal(first(values, "REPLAYGAIN_TRACK_PEAK"));
    tags.loudness.albumGainDb = leadingReal(first(values, "REPLAYGAIN_ALBUM_GAIN"));
    tags.loudness.albumPeak = leadingReal(first(values, "REPLAYGAIN_ALBUM_PEAK"));
    tags.loudness.r128TrackGainDb = r128Db(first(values, "R128_TRACK_GAIN"));
    tags.loudness.r128AlbumGainDb = r128Db(first(values, "R128_ALBUM_GAIN"));
    tags.coverArt = sources.cover;
    tags.coverMimeType = sources.coverMimeType;
    tags.durationMs = audio.lengthInMilliseconds();
    tags.bitrateKbps = audio.bitrate();
    tags.sampleRate = audio.sampleRate();
    tags.channels = audio.channels();
    return tags;
}

std::unique_ptr<TagLib::File> openAs(const TagFormat *format, TagLib::IOStream &stream)
{
    if (!format)
        return nullptr;
    stream.seek(0);
    std::unique_ptr<TagLib::File> file(format->open(&stream));
    // TagLib accepts any bytes under an .mp3 name; a file without one audio frame is no audio.
    if (!file->isValid() || !file->audioProperties() || file->audioProperties()->sampleRate() <= 0)
        return nullptr;
    return file;
}

std::optional<AudioTags> readStream(TagLib::IOStream &stream, const QString &extension)
{
    const QByteArray head = contentHead(stream);
    const TagFormat *format = tagFormatFor(extension, head);
    std::unique_ptr<TagLib::File> file = openAs(format, stream);
    if (!file) {
        // A misnamed file (Opus in .ogg, FLAC in .mp3) is read as what its bytes say.
        const TagFormat *byContent = tagFormatByContent(head);
        format = byContent != format ? byContent : nullptr;
        file = openAs(format, stream);
    }
    if (!file)
        return std::nullopt;
    TagSources sources;
    format->collect(*file, stream, sources);
    return assemble(sources, *file->audioProperties());
}

// The end of the leading metadata of a FLAC stream, as far as `head` shows its blocks.
qint64 flacMetadataEnd(const QByteArray &head, qint64 at)
{
    at += 4;
    while (at + 4 <= head.size()) {
        const bool last = head[at] & 0x80;
        at += 4 + (qFromBigEndian<quint32>(head.constData() + at) & 0xffffff);
        if (last)
            return at;
    }
    return at + 4; // the next block header is still to come
}

// The top-level atoms of an MP4 head: how much of the head holds moov, or where the atoms
// after mdat begin (moov written last).
TagReader::Extent mp4Extent(const QByteArray &head, qint64 totalSize)
{
    qint64 at = 0;
    while (at + 8 <= head.size()) {
        qint64 size = qFromBigEndian<quint32>(head.constData() + at);
        if (size == 1 && at + 16 <= head.size())
            size = qint64(qFromBigEndian<quint64>(head.constData() + at + 8));
        const QByteArray type = head.mid(at + 4, 4);
        if (size < 8)
            break;
        if (type == "moov")
            return {at + size + AudioHeaderBytes, 0};
        if (type == "mdat")
            return {at + 16 + AudioHeaderBytes, std::max<qint64>(totalSize - at - size, 0)};
        at += size;
    }
    return {at + AudioHeaderBytes, DefaultTailBytes};
}

} // namespace

std::optional<AudioTags> TagReader::readTags(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    const QByteArray name = QFile::encodeName(path);
    TagLib::FileStream stream(name.constData(), true);
    if (!stream.isOpen())
        return std::nullopt;
    return readStream(stream, QFileInfo(path).suffix());
}

TagReader::Extent TagReader::partialExtent(const QByteArray &head, qint64 totalSize)
{
    Extent extent{SniffBytes, DefaultTailBytes};
    const qint64 id3 = id3v2Size(head);
    if (head.mid(id3).startsWith("fLaC"))
        extent.head = flacMetadataEnd(head, id3) + AudioHeaderBytes;
    else if (id3 > 0)
        extent.head = id3 + AudioHeaderBytes;
    else if (head.startsWith("OggS"))
        extent.head = OggHeadBytes;
    else if (head.mid(4, 4) == "ftyp")
        extent = mp4Extent(head, totalSize);
    else if (head.startsWith("\x30\x26\xb2\x75") && head.size() >= 24)
        extent.head = qint64(qFromLittleEndian<quint64>(head.constData() + 16)) + AudioHeaderBytes; // ASF header object
    else
        extent.head = AudioHeaderBytes;
    extent.head = std::min(extent.head, totalSize);
    extent.tail = std::min(extent.tail, totalSize);
    return extent;
}

qint64 TagReader::trailingTagsSize(const QByteArray &tail)
{
    const bool id3v1 = tail.size() >= 128 && tail.right(128).startsWith("TAG");
    const qint64 end = tail.size() - (id3v1 ? 128 : 0);
    const QByteArray footer = tail.mid(end - 32, 32);
    const qint64 ape = footer.startsWith("APETAGEX") ? qFromLittleEndian<quint32>(footer.constData() + 12) + 32 : 0;
    return (id3v1 ? 128 : 0) + ape; // an APE tag's size counts its items and footer; its header comes before
}

std::optional<AudioTags> TagReader::readPartialTags(
    const QByteArray &head, const QByteArray &tail, qint64 totalSize, const QString &extension)
{
    PartialFileStream stream(head, tail, totalSize);
    return readStream(stream, extension);
}

std::optional<QString> TagReader::readInternalLyric(const QString &path)
{
    const std::optional<AudioTags> tags = readTags(path);
    if (!tags || tags->lyrics.isEmpty())
        return std::nullopt;
    return tags->lyrics;
}

QCoro::Task<std::optional<AudioTags>> TagReader::readTagsAsync(QString path)
{
    // The future is a named local: GCC 12 mishandles temporaries inside a co_await expression.
    QFuture<std::optional<AudioTags>> reading = QtConcurrent::run([path] { return readTags(path); });
    co_return co_await reading;
}

QCoro::Task<std::optional<AudioTags>> TagReader::readPartialTagsAsync(
    QByteArray head, QByteArray tail, qint64 totalSize, QString extension)
{
    QFuture<std::optional<AudioTags>> reading = QtConcurrent::run(
        [head, tail, totalSize, extension] { return readPartialTags(head, tail, totalSize, extension); });
    co_return co_await reading;
}

QCoro::Task<std::optional<QString>> TagReader::readInternalLyricAsync(QString path)
{
    QFuture<std::optional<QString>> reading = QtConcurrent::run([path] { return readInternalLyric(path); });
    co_return co_await reading;
}
