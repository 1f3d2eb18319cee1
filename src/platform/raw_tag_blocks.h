#pragma once

#include <QByteArray>
#include <QList>

namespace TagLib {
class IOStream;
}

// Readers of tag blocks as raw bytes, for the formats that promise UTF-8 but whose texts are
// often written in a local encoding: TagLib drops such texts whole, so their bytes are read
// here and decoded by the tag's own rule. Every reader is bounded by the stream's length and
// gives what it could read of a broken block.
namespace RawTagBlocks {

struct Item {
    QByteArray key; // upper-cased for APEv2, Vorbis comments and MP4 freeform names
    QByteArray value;
    bool isText = true; // false for APEv2 binary items and MP4 data that is no UTF-8 text
    int mp4Type = 1; // the MP4 data atom's type: 1 UTF-8, 2 UTF-16, 0 and 21 numbers
};

// The items of the APEv2 tag at the end of the stream (before an ID3v1 tag, when there is one).
QList<Item> apeItems(TagLib::IOStream &stream);
// The comments of a Vorbis comment block (vendor string, count, "KEY=value" entries).
QList<Item> vorbisComments(const QByteArray &block);
// The Vorbis comment block among a FLAC stream's metadata blocks, "" when there is none.
QByteArray flacCommentBlock(TagLib::IOStream &stream);
// The items of an MP4 stream's moov/udta/meta/ilst, a "----" item under its freeform name.
QList<Item> mp4Items(TagLib::IOStream &stream);
// The subchunks of a RIFF file's LIST INFO chunk, trailing NULs cut.
QList<Item> riffInfo(TagLib::IOStream &stream);

} // namespace RawTagBlocks
