/*
 * Picks the tag format of an audio file and gathers its fields and cover into a TagSources. The
 * Formats table pairs extensions and a content check with a function that opens the TagLib file
 * and one that collects from it. The collectors rename fields to common keys, put values of
 * uncertain encoding in as bytes and known text as text, and append one TagFields per tag block,
 * so each block gets its own encoding decision. Where TagLib would already have decoded the text,
 * RawTagBlocks reads the raw bytes from the stream. The first cover found wins, so the order of
 * the collecting calls matters.
 */
#include "platform/tag_formats.h"

#include "platform/raw_tag_blocks.h"

#include <taglib/aifffile.h>
#include <taglib/apefile.h>
#include <taglib/asffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/unsynchronizedlyricsframe.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/wavpackfile.h>
#include <taglib/xiphcomment.h>

#include <QStringDecoder>
#include <QtEndian>

#include <iterator>

namespace {

QString toQString(const TagLib::String &text)
{
    return QString::fromStdWString(text.toWString());
}

QByteArray toBytes(const TagLib::ByteVector &data)
{
    return QByteArray(data.data(), qsizetype(data.size()));
}

struct KeyName {
    const char *stored;
    const char *common;
};

// Matches exactly and with regard to case; an empty result means the key is not in the list, and
// the callers decide whether to drop it or keep its own name.
QByteArray lookUp(const QByteArray &key, std::initializer_list<KeyName> names)
{
    for (const KeyName &name : names) {
        if (key == name.stored)
            return name.common;
    }
    return {};
}

// The common name of an APEv2 key, a Vorbis comment or a freeform name (all upper-cased).
QByteArray commonKey(const QByteArray &key)
{
    // The prefix test also takes in keys with a suffix, such as LYRICS-ENG, while LYRICIST does
    // not match and stays a field of its own.
    if (key.startsWith("LYRICS") || key == "UNSYNCEDLYRICS")
        return "LYRICS";
    const QByteArray renamed
        = lookUp(key, {{"ALBUM ARTIST", "ALBUMARTIST"}, {"TRACK", "TRACKNUMBER"}, {"YEAR", "DATE"}});
    // Unknown keys pass through under their own name, which is how REPLAYGAIN_TRACK_GAIN and the
    // like reach the result.
    return renamed.isEmpty() ? key : renamed;
}

// A picture of a list: the front cover when there is one, else the first.
template <typename List, typename IsFront> auto frontOrFirst(const List &pictures, IsFront isFront)
{
    for (const auto &picture : pictures) {
        if (isFront(picture))
            return picture;
    }
    // The list must not be empty; the callers check this first. The result is a copy of the
    // element, so for lists of pointers the picture itself still belongs to the TagLib file.
    return pictures.front();
}

// Tells only PNG apart; any other data is labelled JPEG.
QString sniffedMime(const QByteArray &picture)
{
    return picture.startsWith("\x89PNG") ? QStringLiteral("image/png") : QStringLiteral("image/jpeg");
}

void takeCover(TagSources &sources, const QByteArray &picture, const QString &mime)
{
    // The first picture with data is kept and later calls change nothing, so a collector offers
    // its preferred source first. An empty picture does not take the place.
    if (!sources.cover.isEmpty() || picture.isEmpty())
        return;
    sources.cover = picture;
    sources.coverMimeType = mime.isEmpty() ? sniffedMime(picture) : mime;
}

// Blocks without fields are left out, so every entry in the list holds at least one value.
void append(TagSources &sources, TagFields &&fields)
{
    if (!fields.isEmpty())
        sources.tags.append(std::move(fields));
}

// ID3v2: Latin-1 frames keep their bytes for the tag's encoding decision; the Unicode ones are
// text already. TagLib gives version 2.2 and 2.3 frames their 2.4 names.
void collectId3v2(TagLib::ID3v2::Tag *tag, TagSources &sources)
{
    if (!tag)
        return;
    TagFields fields;
    const auto add = [&fields](const QByteArray &key, const TagLib::String &value, TagLib::String::Type encoding) {
        // to8Bit(false) turns each Latin-1 character back into its single byte, which restores
        // what the frame stored. Text in another code page that was merely labelled Latin-1 can
        // then still be decoded properly.
        if (encoding == TagLib::String::Latin1)
            fields.addBytes(key, QByteArray::fromStdString(value.to8Bit(false)));
        else
            fields.addText(key, toQString(value));
    };
    bool lyric = false;
    for (TagLib::ID3v2::Frame *frame : tag->frameList()) {
        const QByteArray id = toBytes(frame->frameID());
        // The user text class derives from TextIdentificationFrame, so it has to be tested first;
        // otherwise the next branch would catch these frames and drop them for want of a known id.
        if (auto *user = dynamic_cast<TagLib::ID3v2::UserTextIdentificationFrame *>(frame)) {
            const TagLib::StringList values = user->fieldList();
            const QByteArray key = commonKey(toQString(user->description()).toUtf8().toUpper());
            // TagLib puts the description first in the field list, so the values start at the
            // second entry. A frame described as "replaygain_track_gain" with the value "-6.5 dB"
            // adds that value under REPLAYGAIN_TRACK_GAIN.
            for (auto value = std::next(values.begin()); value != values.end(); ++value)
                add(key, *value, user->textEncoding());
        } else if (auto *text = dynamic_cast<TagLib::ID3v2::TextIdentificationFrame *>(frame)) {
            const QByteArray key = lookUp(id,
                {{"TIT2", "TITLE"}, {"TPE1", "ARTIST"}, {"TALB", "ALBUM"}, {"TPE2", "ALBUMARTIST"},
                    {"TRCK", "TRACKNUMBER"}, {"TCON", "GENRE"}, {"TDRC", "DATE"}, {"TEXT", "LYRICIST"},
                    {"TCOM", "COMPOSER"}});
            // A frame may hold several values, such as two artists; each becomes an entry of its
            // own under the same key. Frames whose id is not in the list above are skipped.
            for (const TagLib::String &value : text->fieldList()) {
                if (!key.isEmpty())
                    add(key, value, text->textEncoding());
            }
        } else if (auto *uslt = dynamic_cast<TagLib::ID3v2::UnsynchronizedLyricsFrame *>(frame); uslt && !lyric) {
            add("LYRICS", uslt->text(), uslt->textEncoding()); // the first lyric frame is the song's
            lyric = true;
        }
    }
    append(sources, std::move(fields));
    // A frame TagLib could not parse keeps its id but is not of the frame's class.
    TagLib::List<TagLib::ID3v2::AttachedPictureFrame *> pictures;
    // Checking the class keeps unparsed frames out of the list, so the cast pointers used below
    // are never null.
    for (TagLib::ID3v2::Frame *frame : tag->frameList("APIC")) {
        if (auto *picture = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame *>(frame))
            pictures.append(picture);
    }
    if (!pictures.isEmpty()) {
        const auto *cover = frontOrFirst(pictures, [](const TagLib::ID3v2::AttachedPictureFrame *picture) {
            return picture->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover;
        });
        takeCover(sources, toBytes(cover->picture()), toQString(cover->mimeType()));
    }
}

// ID3v1 stores bytes of no declared encoding; TagLib keeps them as Latin-1 characters.
void collectId3v1(TagLib::ID3v1::Tag *tag, TagSources &sources)
{
    if (!tag)
        return;
    TagFields fields;
    const auto add = [&fields](const char *key, const TagLib::String &value) {
        // An absent ID3v1 field comes back as an empty string; adding it would create a blank
        // title or artist.
        if (!value.isEmpty())
            fields.addBytes(key, QByteArray::fromStdString(value.to8Bit(false)));
    };
    add("TITLE", tag->title());
    add("ARTIST", tag->artist());
    add("ALBUM", tag->album());
    // Zero means that the number is not set. Numbers are plain digits and go in as text, so they
    // have no part in the encoding decision.
    if (tag->track() > 0)
        fields.addText("TRACKNUMBER", QString::number(tag->track()));
    if (tag->year() > 0)
        fields.addText("DATE", QString::number(tag->year()));
    // The genre is stored as an index and TagLib supplies the name, so there are no file bytes to
    // decode.
    if (!tag->genre().isEmpty())
        fields.addText("GENRE", toQString(tag->genre()));
    append(sources, std::move(fields));
}

void collectApe(TagLib::IOStream &stream, TagSources &sources)
{
    TagFields fields;
    // Holds the first cover that is not the front one until all items have been seen, because a
    // front cover may still follow.
    QByteArray otherCover;
    for (const RawTagBlocks::Item &item : RawTagBlocks::apeItems(stream)) {
        if (!item.isText) {
            // "Cover Art (Front)" and its kin: a file name, a NUL, the picture.
            const QByteArray picture = item.value.mid(item.value.indexOf('\0') + 1);
            if (item.key == "COVER ART (FRONT)")
                takeCover(sources, picture, QString());
            else if (item.key.startsWith("COVER ART") && otherCover.isEmpty())
                otherCover = picture;
            // Binary items never become fields, whether or not they held a cover.
            continue;
        }
        // APEv2 separates several values of one item by NUL: "A\0B" under ARTIST gives two ARTIST
        // entries.
        for (const QByteArray &value : item.value.split('\0'))
            fields.addBytes(commonKey(item.key), value);
    }
    // Has no effect when a front cover was found above, or when an earlier tag of the file already
    // supplied one.
    takeCover(sources, otherCover, QString());
    append(sources, std::move(fields));
}

void collectVorbisComments(const QByteArray &block, TagSources &sources)
{
    TagFields fields;
    QByteArray lyric; // the last lyric comment is the song's
    for (const RawTagBlocks::Item &item : RawTagBlocks::vorbisComments(block)) {
        const QByteArray key = commonKey(item.key);
        if (key == "LYRICS")
            lyric = item.value;
        else if (key != "METADATA_BLOCK_PICTURE" && key != "COVERART")
            fields.addBytes(key, item.value);
    }
    // A null array means that no lyric comment came up. The lyric is added after the loop, so it
    // follows the other fields whatever its place in the block.
    if (!lyric.isNull())
        fields.addBytes("LYRICS", lyric);
    append(sources, std::move(fields));
}

void collectXiphPictures(TagLib::Ogg::XiphComment *comment, TagSources &sources)
{
    // Also covers a file whose tag is not a Xiph comment: the cast in collectOgg() then gives
    // null.
    if (!comment || comment->pictureList().isEmpty())
        return;
    const TagLib::FLAC::Picture *cover = frontOrFirst(comment->pictureList(),
        [](const TagLib::FLAC::Picture *p) { return p->type() == TagLib::FLAC::Picture::FrontCover; });
    takeCover(sources, toBytes(cover->data()), toQString(cover->mimeType()));
}

void collectMpeg(TagLib::File &file, TagLib::IOStream &stream, TagSources &sources)
{
    // The cast relies on the table entry that pairs this collector with the function creating an
    // MPEG::File; the other static casts to file classes below rest on the same pairing.
    auto &mpeg = static_cast<TagLib::MPEG::File &>(file);
    // TagLib may return a tag object even when the file on disk has none, so the has...Tag()
    // checks decide. With this order an ID3v2 cover is preferred to an APE one.
    collectId3v2(mpeg.hasID3v2Tag() ? mpeg.ID3v2Tag() : nullptr, sources);
    collectApe(stream, sources);
    collectId3v1(mpeg.hasID3v1Tag() ? mpeg.ID3v1Tag() : nullptr, sources);
}

void collectFlac(TagLib::File &file, TagLib::IOStream &stream, TagSources &sources)
{
    auto &flac = static_cast<TagLib::FLAC::File &>(file);
    // The comments come from the raw block because TagLib would hand them over already decoded as
    // UTF-8, and the original bytes of a wrongly encoded comment would be lost.
    collectVorbisComments(RawTagBlocks::flacCommentBlock(stream), sources);
    if (!flac.pictureList().isEmpty()) {
        const TagLib::FLAC::Picture *cover = frontOrFirst(flac.pictureList(),
            [](const TagLib::FLAC::Picture *p) { return p->type() == TagLib::FLAC::Picture::FrontCover; });
        takeCover(sources, toBytes(cover->data()), toQString(cover->mimeType()));
    }
    // Some FLAC files carry an ID3v2 tag in front. It comes last, so its cover counts only when
    // the FLAC pictures gave none.
    collectId3v2(flac.hasID3v2Tag() ? flac.ID3v2Tag() : nullptr, sources);
}

void collectMp4(TagLib::File &file, TagLib::IOStream &stream, TagSources &sources)
{
    TagFields fields;
    for (const RawTagBlocks::Item &item : RawTagBlocks::mp4Items(stream)) {
        // Some names are split into two literals because a hex escape takes in every hex digit
        // after it: in "\xa9" followed by ART, the A would otherwise become part of the number.
        QByteArray key = lookUp(item.key,
            {{"\xa9nam", "TITLE"},
                {"\xa9"
                 "ART",
                    "ARTIST"},
                {"\xa9"
                 "alb",
                    "ALBUM"},
                {"aART", "ALBUMARTIST"}, {"\xa9lyr", "LYRICS"}, {"\xa9gen", "GENRE"},
                {"\xa9"
                 "day",
                    "DATE"},
                {"\xa9wrt", "COMPOSER"}, {"trkn", "TRACKNUMBER"}});
        // Atom names have exactly four bytes, so a longer key can only be a freeform name. An
        // unknown four-byte atom keeps an empty key and is dropped below.
        if (key.isEmpty() && item.key.size() > 4)
            key = commonKey(item.key); // a freeform name such as REPLAYGAIN_TRACK_GAIN
        // The track atom is binary: two reserved bytes, then the number and the total, each as a
        // big-endian 16-bit value. The bytes 00 00 00 07 00 0C give track 7, and the total of 12
        // is not used.
        if (key == "TRACKNUMBER" && item.value.size() >= 4)
            fields.addText(key, QString::number(qFromBigEndian<quint16>(item.value.constData() + 2)));
        else if (!key.isEmpty() && item.mp4Type == 2)
            fields.addText(key, QStringDecoder(QStringDecoder::Utf16BE).decode(item.value));
        else if (!key.isEmpty() && item.isText)
            fields.addBytes(key, item.value);
    }
    append(sources, std::move(fields));
    TagLib::MP4::Tag *tag = static_cast<TagLib::MP4::File &>(file).tag();
    // MP4 covers carry no front or back type, so the first one is taken.
    if (tag && tag->contains("covr")) {
        const TagLib::MP4::CoverArtList covers = tag->item("covr").toCoverArtList();
        if (!covers.isEmpty())
            takeCover(sources, toBytes(covers.front().data()),
                covers.front().format() == TagLib::MP4::CoverArt::PNG ? QStringLiteral("image/png")
                                                                      : QStringLiteral("image/jpeg"));
    }
}

void collectOgg(TagLib::File &file, std::size_t prefix, TagSources &sources)
{
    // The comment header is the second packet of the stream, hence index 1. The prefix is the
    // signature before the comments: 7 bytes for Vorbis (a type byte and "vorbis"), 8 for Opus
    // ("OpusTags").
    const QByteArray packet = toBytes(static_cast<TagLib::Ogg::File &>(file).packet(1));
    collectVorbisComments(packet.mid(qsizetype(prefix)), sources);
    collectXiphPictures(dynamic_cast<TagLib::Ogg::XiphComment *>(file.tag()), sources);
}

void collectApeFile(TagLib::File &file, TagLib::IOStream &stream, TagSources &sources)
{
    collectApe(stream, sources);
    // APE and WavPack share this collector, and their file classes offer the ID3v1 tag separately,
    // so the cast finds out which one it is.
    if (auto *ape = dynamic_cast<TagLib::APE::File *>(&file))
        collectId3v1(ape->hasID3v1Tag() ? ape->ID3v1Tag() : nullptr, sources);
    else if (auto *wavPack = dynamic_cast<TagLib::WavPack::File *>(&file))
        collectId3v1(wavPack->hasID3v1Tag() ? wavPack->ID3v1Tag() : nullptr, sources);
}

void collectAsf(TagLib::File &file, TagLib::IOStream &, TagSources &sources)
{
    TagLib::ASF::Tag *tag = static_cast<TagLib::ASF::File &>(file).tag();
    if (!tag)
        return;
    TagFields fields;
    // Title and artist live outside the attribute map in ASF, so the loop below would not find
    // them. ASF stores its strings as UTF-16, which is why nothing here is added as bytes.
    if (!tag->title().isEmpty())
        fields.addText("TITLE", toQString(tag->title()));
    if (!tag->artist().isEmpty())
        fields.addText("ARTIST", toQString(tag->artist()));
    for (const auto &[name, attributes] : tag->attributeListMap()) {
        const QByteArray stored = toQString(name).toUtf8();
        if (stored == "WM/Picture" && !attributes.isEmpty()) {
            TagLib::List<TagLib::ASF::Picture> pictures;
            for (const TagLib::ASF::Attribute &attribute : attributes)
                pictures.append(attribute.toPicture());
            const TagLib::ASF::Picture cover = frontOrFirst(
                pictures, [](const TagLib::ASF::Picture &p) { return p.type() == TagLib::ASF::Picture::FrontCover; });
            takeCover(sources, toBytes(cover.picture()), toQString(cover.mimeType()));
            // Pictures are done at this point and must not go through the text handling below.
            continue;
        }
        QByteArray key = lookUp(stored,
            {{"WM/AlbumTitle", "ALBUM"}, {"WM/AlbumArtist", "ALBUMARTIST"}, {"WM/TrackNumber", "TRACKNUMBER"},
                {"WM/Lyrics", "LYRICS"}, {"WM/Genre", "GENRE"}, {"WM/Year", "DATE"}, {"WM/Composer", "COMPOSER"}});
        // Names outside the list are upper-cased first, since commonKey() compares with upper-case
        // names only.
        if (key.isEmpty())
            key = commonKey(stored.toUpper());
        // Only strings and 32-bit numbers become fields; attributes of other types are passed
        // over.
        for (const TagLib::ASF::Attribute &attribute : attributes) {
            if (attribute.type() == TagLib::ASF::Attribute::UnicodeType)
                fields.addText(key, toQString(attribute.toString()));
            else if (attribute.type() == TagLib::ASF::Attribute::DWordType)
                fields.addText(key, QString::number(attribute.toUInt()));
        }
    }
    append(sources, std::move(fields));
}

void collectWav(TagLib::File &file, TagLib::IOStream &stream, TagSources &sources)
{
    auto &wav = static_cast<TagLib::RIFF::WAV::File &>(file);
    // The ID3v2 tag and the INFO list are separate blocks, so each is appended on its own and the
    // bytes of one do not sway the encoding chosen for the other.
    collectId3v2(wav.hasID3v2Tag() ? wav.ID3v2Tag() : nullptr, sources);
    TagFields fields;
    for (const RawTagBlocks::Item &item : RawTagBlocks::riffInfo(stream)) {
        // Two INFO ids stand for the track number; a file holding both yields two TRACKNUMBER
        // entries in stored order.
        const QByteArray key = lookUp(item.key,
            {{"INAM", "TITLE"}, {"IART", "ARTIST"}, {"IPRD", "ALBUM"}, {"IGNR", "GENRE"}, {"ICRD", "DATE"},
                {"ITRK", "TRACKNUMBER"}, {"IPRT", "TRACKNUMBER"}});
        if (!key.isEmpty())
            fields.addBytes(key, item.value);
    }
    append(sources, std::move(fields));
}

void collectAiff(TagLib::File &file, TagLib::IOStream &, TagSources &sources)
{
    // An AIFF file has an ID3v2 tag as its only tag here, and collectId3v2() copes with a null
    // pointer.
    collectId3v2(static_cast<TagLib::RIFF::AIFF::File &>(file).tag(), sources);
}

bool startsWith(const QByteArray &head, const char *magic, qsizetype at = 0)
{
    // When the head is shorter than the offset, mid() gives an empty array and the test is simply
    // false, so callers need not check the length.
    return head.mid(at).startsWith(magic);
}

// Each row holds the name, the lower-case extensions without a dot, the content check, the opener
// and the collector. Opener and collector must agree on the file class, because most collectors
// cast without a check. The Ogg checks look at offset 28: a page header of 27 bytes plus one
// segment-table byte comes before the first packet.
const TagFormat Formats[] = {
    {"MPEG", {QLatin1StringView("mp3"), QLatin1StringView("mp2")},
        [](const QByteArray &head) {
            return startsWith(head, "ID3")
                || (head.size() >= 2 && quint8(head[0]) == 0xff && (quint8(head[1]) & 0xe0) == 0xe0);
        },
        [](TagLib::IOStream *s) -> TagLib::File * {
            return new TagLib::MPEG::File(s, TagLib::ID3v2::FrameFactory::instance());
        },
        collectMpeg},
    {"FLAC", {QLatin1StringView("flac")}, [](const QByteArray &head) { return startsWith(head, "fLaC"); },
        [](TagLib::IOStream *s) -> TagLib::File * {
            return new TagLib::FLAC::File(s, TagLib::ID3v2::FrameFactory::instance());
        },
        collectFlac},
    {"MP4", {QLatin1StringView("m4a"), QLatin1StringView("m4b"), QLatin1StringView("mp4"), QLatin1StringView("alac")},
        [](const QByteArray &head) { return startsWith(head, "ftyp", 4); },
        [](TagLib::IOStream *s) -> TagLib::File * { return new TagLib::MP4::File(s); }, collectMp4},
    {"Ogg Vorbis", {QLatin1StringView("ogg"), QLatin1StringView("oga")},
        [](const QByteArray &head) { return startsWith(head, "OggS") && startsWith(head, "\x01vorbis", 28); },
        [](TagLib::IOStream *s) -> TagLib::File * { return new TagLib::Ogg::Vorbis::File(s); },
        [](TagLib::File &file, TagLib::IOStream &, TagSources &sources) { collectOgg(file, 7, sources); }},
    {"Opus", {QLatin1StringView("opus")},
        [](const QByteArray &head) { return startsWith(head, "OggS") && startsWith(head, "OpusHead", 28); },
        [](TagLib::IOStream *s) -> TagLib::File * { return new TagLib::Ogg::Opus::File(s); },
        [](TagLib::File &file, TagLib::IOStream &, TagSources &sources) { collectOgg(file, 8, sources); }},
    {"APE", {QLatin1StringView("ape")}, [](const QByteArray &head) { return startsWith(head, "MAC "); },
        [](TagLib::IOStream *s) -> TagLib::File * { return new TagLib::APE::File(s); }, collectApeFile},
    {"WavPack", {QLatin1StringView("wv")}, [](const QByteArray &head) { return startsWith(head, "wvpk"); },
        [](TagLib::IOStream *s) -> TagLib::File * { return new TagLib::WavPack::File(s); }, collectApeFile},
    {"ASF", {QLatin1StringView("wma"), QLatin1StringView("asf")},
        [](const QByteArray &head) { return startsWith(head, "\x30\x26\xb2\x75"); },
        [](TagLib::IOStream *s) -> TagLib::File * { return new TagLib::ASF::File(s); }, collectAsf},
    {"WAV", {QLatin1StringView("wav")},
        [](const QByteArray &head) { return startsWith(head, "RIFF") && startsWith(head, "WAVE", 8); },
        [](TagLib::IOStream *s) -> TagLib::File * { return new TagLib::RIFF::WAV::File(s); }, collectWav},
    {"AIFF", {QLatin1StringView("aif"), QLatin1StringView("aiff")},
        [](const QByteArray &head) { return startsWith(head, "FORM"); },
        [](TagLib::IOStream *s) -> TagLib::File * { return new TagLib::RIFF::AIFF::File(s); }, collectAiff},
};

} // namespace

// Returns a pointer into the static table, which the caller must not delete, or null when no
// content check matches. Any head starting with "ID3" counts as MPEG.
const TagFormat *tagFormatByContent(const QByteArray &head)
{
    for (const TagFormat &format : Formats) {
        if (format.matches(head))
            return &format;
    }
    return nullptr;
}

// A known extension wins over the content. A .flac file with an ID3v2 tag in front is therefore
// opened as FLAC, though its first bytes alone would say MPEG. The content decides only for an
// unknown or empty extension, and the result may be null.
const TagFormat *tagFormatFor(const QString &extension, const QByteArray &head)
{
    const QString lower = extension.toLower();
    for (const TagFormat &format : Formats) {
        if (format.extensions.contains(lower))
            return &format;
    }
    return tagFormatByContent(head);
}
