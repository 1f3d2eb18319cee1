/*
 * Makes small audio files by running ffmpeg on a synthetic source, then writes tags into them with
 * TagLib. The tone makers build the text of a lavfi source and hand it to runFfmpeg, which answers
 * whether the file was made. writeTags picks a writer by file suffix, and both writers embed the
 * picture from coverPng. Tagging opens a file that already exists, so the audio has to come first;
 * makeTaggedTone keeps that order.
 */
#include "audio_fixtures.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QtDebug>

#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/unsynchronizedlyricsframe.h>
#include <taglib/xiphcomment.h>

namespace lumora::fixtures {
namespace {

TagLib::String toTagString(const QString &text)
{
    // Only a char pointer is passed, so the text ends at its first NUL character.
    return TagLib::String(text.toUtf8().constData(), TagLib::String::UTF8);
}

TagLib::ByteVector toBytes(const QByteArray &data)
{
    // The size is passed along because PNG data holds zero bytes, where a plain C string would
    // end.
    return TagLib::ByteVector(data.constData(), static_cast<unsigned int>(data.size()));
}

// Adds frames to those the tag already holds and replaces none, so tagging one file twice would
// leave two TIT2 frames in it.
bool writeMp3Tags(const QByteArray &name, const FixtureTags &tags)
{
    TagLib::MPEG::File file(name.constData(), false);
    if (!file.isValid())
        return false;
    TagLib::ID3v2::Tag *tag = file.ID3v2Tag(true);
    const auto addText = [tag](const char *id, const QStringList &values) {
        if (values.isEmpty())
            return;
        // The tag owns the frame once addFrame takes it, hence no delete; the same goes for the
        // lyrics and picture frames below.
        auto *frame = new TagLib::ID3v2::TextIdentificationFrame(id, TagLib::String::UTF8);
        TagLib::StringList list;
        for (const QString &value : values)
            list.append(toTagString(value));
        frame->setText(list);
        tag->addFrame(frame);
    };
    addText("TIT2", tags.title.isEmpty() ? QStringList() : QStringList{tags.title});
    addText("TPE1", tags.artists);
    addText("TEXT", tags.author.isEmpty() ? QStringList() : QStringList{tags.author});
    if (!tags.lyric.isEmpty()) {
        auto *lyrics = new TagLib::ID3v2::UnsynchronizedLyricsFrame(TagLib::String::UTF8);
        lyrics->setLanguage("chi");
        lyrics->setText(toTagString(tags.lyric));
        tag->addFrame(lyrics);
    }
    if (tags.cover) {
        auto *picture = new TagLib::ID3v2::AttachedPictureFrame;
        picture->setTextEncoding(TagLib::String::UTF8);
        picture->setMimeType("image/png");
        picture->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
        picture->setPicture(toBytes(coverPng()));
        tag->addFrame(picture);
    }
    // StripOthers drops ID3v1 and APE tags, leaving ID3v2 as the one source of values. Version 2.4
    // lets a text frame hold several values, which TPE1 needs when there is more than one artist.
    return file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers, TagLib::ID3v2::v4);
}

bool writeFlacTags(const QByteArray &name, const FixtureTags &tags)
{
    TagLib::FLAC::File file(name.constData(), false);
    if (!file.isValid())
        return false;
    TagLib::Ogg::XiphComment *comment = file.xiphComment(true);
    const auto add = [comment](const char *field, const QString &value) {
        // The false keeps values already stored under the field. With artists A and B, replacing
        // would leave only B.
        if (!value.isEmpty())
            comment->addField(field, toTagString(value), false);
    };
    add("TITLE", tags.title);
    for (const QString &artist : tags.artists)
        add("ARTIST", artist);
    add("AUTHOR", tags.author);
    add("LYRICS", tags.lyric);
    if (tags.cover) {
        // The FLAC picture block states the dimensions apart from the image data, so they are read
        // from the decoded PNG: 16 by 16.
        const QImage image = QImage::fromData(coverPng());
        auto *picture = new TagLib::FLAC::Picture;
        picture->setType(TagLib::FLAC::Picture::FrontCover);
        picture->setMimeType("image/png");
        picture->setWidth(image.width());
        picture->setHeight(image.height());
        picture->setColorDepth(32);
        picture->setData(toBytes(coverPng()));
        file.addPicture(picture);
    }
    return file.save();
}

} // namespace

namespace {
bool runFfmpeg(const QString &path, const QString &source)
{
    QProcess ffmpeg;
    // An existing file at the path is overwritten (-y), and -nostdin keeps ffmpeg from waiting for
    // an answer. Dropping metadata and asking for bitexact output leaves the tags to the TagLib
    // writers.
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                  QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                  QStringLiteral("-i"), source,
                  QStringLiteral("-map_metadata"), QStringLiteral("-1"), QStringLiteral("-bitexact"), path});
    // waitForFinished is also false when ffmpeg cannot be started or runs longer than 60 seconds,
    // so a missing program ends here too, with errorString giving the reason.
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0) {
        qWarning().noquote() << "ffmpeg failed for" << path << ffmpeg.errorString()
                             << QString::fromLocal8Bit(ffmpeg.readAllStandardError());
        return false;
    }
    return QFileInfo::exists(path);
}
} // namespace

bool makeTone(const QString &path, double seconds, int frequencyHz)
{
    return runFfmpeg(path, QStringLiteral("sine=frequency=%1:duration=%2:sample_rate=44100").arg(frequencyHz).arg(seconds));
}

bool makeLevelTone(const QString &path, double seconds, double level, int rate)
{
    // A level of 0.5 swings between 0.45 and 0.55. The expression goes into both places of %1 in
    // the source, giving two equal channels.
    const QString channel = QStringLiteral("%1+0.05*sin(2*PI*440*t)").arg(level);
    return runFfmpeg(path, QStringLiteral("aevalsrc=%1|%1:d=%2:s=%3").arg(channel).arg(seconds).arg(rate));
}

bool makeChord(const QString &path, double seconds, const QList<int> &frequenciesHz, double peak, int rate)
{
    QStringList cosines;
    // Each cosine gets an equal share of the peak: 0.8 over two frequencies is 0.4 each. At t = 0
    // every cosine is 1, so the shares add up to 0.8 in the first sample.
    for (int hz : frequenciesHz)
        cosines.append(QStringLiteral("%1*cos(2*PI*%2*t)").arg(peak / frequenciesHz.size()).arg(hz));
    const QString channel = cosines.join(u'+');
    return runFfmpeg(path, QStringLiteral("aevalsrc=%1|%1:d=%2:s=%3").arg(channel).arg(seconds).arg(rate));
}

bool writeTags(const QString &path, const FixtureTags &tags)
{
    const QByteArray name = QFile::encodeName(path);
    // Lower-casing lets "A.MP3" reach the same writer as "a.mp3".
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("mp3"))
        return writeMp3Tags(name, tags);
    if (suffix == QLatin1String("flac"))
        return writeFlacTags(name, tags);
    qWarning() << "no tag writer for" << path;
    return false;
}

QString makeTaggedTone(const QString &path, const FixtureTags &tags, double seconds)
{
    // The second step runs only if the first succeeds. When tagging fails, the untagged audio file
    // stays on disk.
    if (!makeTone(path, seconds) || !writeTags(path, tags))
        return {};
    return path;
}

// Draws the same pixels on each call, a white diagonal on a plain colour, so a test can compare an
// embedded cover with a fresh call.
QByteArray coverPng()
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(QColor(0x58, 0x5e, 0xaa));
    for (int i = 0; i < 16; ++i)
        image.setPixel(i, i, qRgb(255, 255, 255));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

} // namespace lumora::fixtures
