#include "platform/tag_reader.h"

#include <QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent>

#include <taglib/aifffile.h>
#include <taglib/apefile.h>
#include <taglib/asffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/unsynchronizedlyricsframe.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include <memory>

namespace {

QString toQString(const TagLib::String &text)
{
    return QString::fromUtf8(text.toCString(true));
}

QString firstValue(const TagLib::PropertyMap &properties, const char *key)
{
    const auto it = properties.find(key);
    if (it == properties.end() || it->second.isEmpty())
        return {};
    return toQString(it->second.front());
}

// The kind of an audio file told by its first bytes; for an ID3v2 tag, by what follows it.
TagLib::File *openByContent(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    QByteArray head = file.read(12);
    if (head.startsWith("ID3") && head.size() >= 10) {
        const auto byte = [&head](int i) { return static_cast<qint64>(static_cast<unsigned char>(head[i]) & 0x7f); };
        const qint64 tagSize = 10 + (byte(6) << 21 | byte(7) << 14 | byte(8) << 7 | byte(9));
        file.seek(tagSize);
        if (file.read(4) != "fLaC")
            head = "ID3";
        else
            head = "fLaC";
    }
    const QByteArray name = QFile::encodeName(path);
    if (head.startsWith("fLaC"))
        return new TagLib::FLAC::File(name.constData());
    if (head.startsWith("ID3") || (head.size() >= 2 && static_cast<unsigned char>(head[0]) == 0xff
                                   && (static_cast<unsigned char>(head[1]) & 0xe0) == 0xe0))
        return new TagLib::MPEG::File(name.constData());
    if (head.startsWith("OggS")) {
        auto *vorbis = new TagLib::Ogg::Vorbis::File(name.constData());
        if (vorbis->isValid())
            return vorbis;
        delete vorbis;
        return new TagLib::Ogg::Opus::File(name.constData());
    }
    if (head.startsWith("RIFF") && head.mid(8, 4) == "WAVE")
        return new TagLib::RIFF::WAV::File(name.constData());
    if (head.startsWith("FORM"))
        return new TagLib::RIFF::AIFF::File(name.constData());
    if (head.mid(4, 4) == "ftyp")
        return new TagLib::MP4::File(name.constData());
    if (head.startsWith("MAC "))
        return new TagLib::APE::File(name.constData());
    if (head.startsWith("\x30\x26\xb2\x75"))
        return new TagLib::ASF::File(name.constData());
    return nullptr;
}

TagLib::FileRef openAudioFile(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    TagLib::FileRef byExtension(name.constData());
    if (!byExtension.isNull())
        return byExtension;
    TagLib::File *byContent = openByContent(path);
    if (!byContent)
        return {};
    return TagLib::FileRef(byContent);
}

TagLib::ID3v2::Tag *id3v2TagOf(TagLib::File *file)
{
    if (auto *mpeg = dynamic_cast<TagLib::MPEG::File *>(file))
        return mpeg->ID3v2Tag();
    if (auto *flac = dynamic_cast<TagLib::FLAC::File *>(file))
        return flac->ID3v2Tag();
    if (auto *wav = dynamic_cast<TagLib::RIFF::WAV::File *>(file))
        return wav->ID3v2Tag();
    if (auto *aiff = dynamic_cast<TagLib::RIFF::AIFF::File *>(file))
        return aiff->tag();
    return nullptr;
}

void readCover(TagLib::File *file, AudioTags &tags)
{
    const auto take = [&tags](const TagLib::ByteVector &data, const TagLib::String &mime) {
        tags.coverArt = QByteArray(data.data(), static_cast<qsizetype>(data.size()));
        tags.coverMimeType = toQString(mime);
    };
    if (auto *flac = dynamic_cast<TagLib::FLAC::File *>(file); flac && !flac->pictureList().isEmpty()) {
        const TagLib::FLAC::Picture *picture = flac->pictureList().front();
        take(picture->data(), picture->mimeType());
    } else if (auto *mp4 = dynamic_cast<TagLib::MP4::File *>(file); mp4 && mp4->tag() && mp4->tag()->contains("covr")) {
        const TagLib::MP4::CoverArtList covers = mp4->tag()->item("covr").toCoverArtList();
        if (!covers.isEmpty())
            take(covers.front().data(), covers.front().format() == TagLib::MP4::CoverArt::PNG ? "image/png" : "image/jpeg");
    } else if (auto *xiph = dynamic_cast<TagLib::Ogg::XiphComment *>(file->tag()); xiph && !xiph->pictureList().isEmpty()) {
        take(xiph->pictureList().front()->data(), xiph->pictureList().front()->mimeType());
    } else if (TagLib::ID3v2::Tag *id3 = id3v2TagOf(file)) {
        // A frame TagLib could not parse keeps its id but is not of the frame's class.
        const TagLib::ID3v2::FrameList frames = id3->frameList("APIC");
        if (const auto *apic = frames.isEmpty() ? nullptr
                                                : dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame *>(frames.front()))
            take(apic->picture(), apic->mimeType());
    }
}

QStringList usltTexts(TagLib::ID3v2::Tag &tag)
{
    QStringList texts;
    for (const TagLib::ID3v2::Frame *frame : tag.frameList("USLT")) {
        if (const auto *uslt = dynamic_cast<const TagLib::ID3v2::UnsynchronizedLyricsFrame *>(frame))
            texts << toQString(uslt->text());
    }
    return texts;
}

} // namespace

QString AudioTags::artistText() const
{
    return artists.isEmpty() ? author : artists.join(u'&');
}

QString AudioTags::describe() const
{
    return QStringLiteral("title=%1 artists=[%2] author=%3 album=%4 albumArtist=%5 genre=%6 year=%7 track=%8 "
                          "durationMs=%9 bitrate=%10kbps sampleRate=%11 channels=%12 cover=%13 bytes %14")
        .arg(title, artists.join(QStringLiteral(", ")), author, album, albumArtist, genre)
        .arg(year)
        .arg(track)
        .arg(durationMs)
        .arg(bitrateKbps)
        .arg(sampleRate)
        .arg(channels)
        .arg(coverArt.size())
        .arg(coverMimeType);
}

std::optional<AudioTags> TagReader::readTags(const QString &path)
{
    const TagLib::FileRef ref = openAudioFile(path);
    // TagLib accepts any bytes under an .mp3 name; a file without one audio frame is no audio.
    if (ref.isNull() || !ref.file()->isValid() || !ref.audioProperties() || ref.audioProperties()->sampleRate() <= 0)
        return std::nullopt;
    AudioTags tags;
    const TagLib::PropertyMap properties = ref.file()->properties();
    if (const TagLib::Tag *tag = ref.tag()) {
        tags.title = toQString(tag->title());
        tags.album = toQString(tag->album());
        tags.genre = toQString(tag->genre());
        tags.year = static_cast<int>(tag->year());
        tags.track = static_cast<int>(tag->track());
    }
    if (const auto it = properties.find("ARTIST"); it != properties.end()) {
        for (const TagLib::String &artist : it->second) {
            if (!artist.isEmpty())
                tags.artists << toQString(artist);
        }
    }
    tags.author = firstValue(properties, "AUTHOR");
    if (tags.author.isEmpty())
        tags.author = firstValue(properties, "LYRICIST");
    tags.albumArtist = firstValue(properties, "ALBUMARTIST");
    const TagLib::AudioProperties *audio = ref.audioProperties();
    tags.durationMs = audio->lengthInMilliseconds();
    tags.bitrateKbps = audio->bitrate();
    tags.sampleRate = audio->sampleRate();
    tags.channels = audio->channels();
    readCover(ref.file(), tags);
    return tags;
}

QStringList TagReader::readId3v2Lyrics(const QString &path)
{
    const TagLib::FileRef ref = openAudioFile(path);
    if (TagLib::ID3v2::Tag *id3 = ref.isNull() ? nullptr : id3v2TagOf(ref.file()))
        return usltTexts(*id3);
    // Whatever the container, an ID3v2 tag at the start of the file is still read.
    const QByteArray name = QFile::encodeName(path);
    TagLib::MPEG::File mpeg(name.constData(), false);
    return mpeg.isOpen() && mpeg.ID3v2Tag() ? usltTexts(*mpeg.ID3v2Tag()) : QStringList();
}

QStringList TagReader::readFlacLyricComments(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    TagLib::FLAC::File flac(name.constData(), false);
    const TagLib::Ogg::XiphComment *comment = flac.isValid() ? flac.xiphComment() : nullptr;
    QStringList texts;
    if (!comment)
        return texts;
    for (const auto &[field, values] : comment->fieldListMap()) {
        if (!field.startsWith("LYRICS"))
            continue;
        for (const TagLib::String &value : values)
            texts << toQString(value);
    }
    return texts;
}

std::optional<QString> TagReader::readInternalLyric(const QString &path, const QString &fileExtension)
{
    const bool flac = fileExtension == QLatin1String("flac") || fileExtension == QLatin1String("FLAC");
    const QStringList texts = flac ? readFlacLyricComments(path) : readId3v2Lyrics(path);
    if (texts.isEmpty())
        return std::nullopt;
    return flac ? texts.last() : texts.first();
}

QCoro::Task<std::optional<AudioTags>> TagReader::readTagsAsync(QString path)
{
    // The future is a named local: GCC 12 mishandles temporaries inside a co_await expression.
    QFuture<std::optional<AudioTags>> reading = QtConcurrent::run([path] { return readTags(path); });
    co_return co_await reading;
}

QCoro::Task<std::optional<QString>> TagReader::readInternalLyricAsync(QString path, QString fileExtension)
{
    QFuture<std::optional<QString>> reading =
        QtConcurrent::run([path, fileExtension] { return readInternalLyric(path, fileExtension); });
    co_return co_await reading;
}
