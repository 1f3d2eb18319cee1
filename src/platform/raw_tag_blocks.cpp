/*
 * Pulls keys and undecoded values out of APEv2, Vorbis comment, MP4 and RIFF INFO structures. The
 * stream readers find their block by following the sizes stored in the file and fetch content
 * through readAt(), which refuses ranges outside the stream. flacCommentBlock() only locates its
 * block; vorbisComments() parses such a block. Items gathered before a size that does not fit are
 * kept.
 */
#include "platform/raw_tag_blocks.h"

#include <taglib/tiostream.h>

#include <QtEndian>

#include <optional>

namespace {

// Blocks larger than this are no tag worth reading (a cover is at most a few MiB).
constexpr qint64 MaxBlock = 64LL * 1024 * 1024;

// Empty unless the whole range lies in the stream, so callers can compare the result without a
// bounds check of their own. A negative offset, such as length - 128 in a 100-byte file, ends here
// too.
QByteArray readAt(TagLib::IOStream &stream, qint64 offset, qint64 length)
{
    if (offset < 0 || length <= 0 || length > MaxBlock || offset + length > stream.length())
        return {};
    stream.seek(long(offset));
    const TagLib::ByteVector block = stream.readBlock(static_cast<unsigned long>(length));
    return QByteArray(block.data(), qsizetype(block.size()));
}

// Gives 0 when fewer than four bytes are left, so a cut-off count reads as no items.
quint32 le32(const QByteArray &bytes, qsizetype at)
{
    return at + 4 <= bytes.size() ? qFromLittleEndian<quint32>(bytes.constData() + at) : 0;
}

quint32 be32(const QByteArray &bytes, qsizetype at)
{
    return at + 4 <= bytes.size() ? qFromBigEndian<quint32>(bytes.constData() + at) : 0;
}

QList<RawTagBlocks::Item> parseApeItems(const QByteArray &data, quint32 count)
{
    QList<RawTagBlocks::Item> items;
    qsizetype at = 0;
    // The count comes from the file, so the data's size bounds the loop as well.
    for (quint32 i = 0; i < count && at + 8 < data.size(); ++i) {
        const qsizetype length = le32(data, at);
        const quint32 flags = le32(data, at + 4);
        const qsizetype keyEnd = data.indexOf('\0', at + 8);
        // The value must fit after the key's NUL: with 40 bytes of data and the NUL at 20, at most
        // 19 are left.
        if (keyEnd < 0 || length > data.size() - keyEnd - 1)
            break;
        const QByteArray key = data.mid(at + 8, keyEnd - at - 8).toUpper();
        // Bits 1 and 2 of the flags hold the kind of value, 0 being text. Flags of 2 give 1, so
        // that item is not text; bit 0 is shifted out and has no say.
        items.append({key, data.mid(keyEnd + 1, length), ((flags >> 1) & 3) == 0, 1});
        at = keyEnd + 1 + length;
    }
    return items;
}

struct Atom {
    qint64 start; // of its content
    qint64 end;
    QByteArray type;
};

// The atoms between `from` and `to`, header by header.
QList<Atom> atomsIn(TagLib::IOStream &stream, qint64 from, qint64 to)
{
    QList<Atom> atoms;
    while (from + 8 <= to) {
        stream.seek(long(from));
        const TagLib::ByteVector head = stream.readBlock(16);
        const QByteArray header(head.data(), qsizetype(head.size()));
        qint64 size = be32(header, 0);
        qint64 headerSize = 8;
        // A size of 1 means that a 64-bit size follows the type, which makes the header 16 bytes
        // long; 0 means that the atom runs to its parent's end.
        if (size == 1) {
            size = header.size() >= 16 ? qint64(qFromBigEndian<quint64>(header.constData() + 8)) : 0;
            headerSize = 16;
        } else if (size == 0) {
            size = to - from;
        }
        // A 64-bit size of 0 would leave `from` where it is and loop for ever; a size past the
        // parent's end would take in bytes that are not the atom's.
        if (size < headerSize || from + size > to)
            break;
        atoms.append({from + headerSize, from + size, header.mid(4, 4)});
        from += size;
    }
    return atoms;
}

// The first child of the type; `skip` passes over bytes of the parent that precede its first
// child.
std::optional<Atom> child(TagLib::IOStream &stream, const Atom &parent, const char *type, qint64 skip = 0)
{
    for (const Atom &atom : atomsIn(stream, parent.start + skip, parent.end)) {
        if (atom.type == type)
            return atom;
    }
    return std::nullopt;
}

} // namespace

QList<RawTagBlocks::Item> RawTagBlocks::apeItems(TagLib::IOStream &stream)
{
    const qint64 length = stream.length();
    qint64 end = length;
    // An ID3v1 tag fills the last 128 bytes, so the APEv2 footer then ends where it begins.
    if (readAt(stream, length - 128, 3) == "TAG")
        end -= 128;
    const QByteArray footer = readAt(stream, end - 32, 32);
    if (!footer.startsWith("APETAGEX"))
        return {};
    const qint64 size = le32(footer, 12); // items and footer
    // Below 32 there is no room for the footer itself. With `end` 5000 and size 232, the items are
    // the 200 bytes from 4768 up to the footer at 4968.
    if (size < 32 || size > end)
        return {};
    return parseApeItems(readAt(stream, end - size, size - 32), le32(footer, 16));
}

QList<RawTagBlocks::Item> RawTagBlocks::vorbisComments(const QByteArray &block)
{
    QList<Item> items;
    // Steps over the vendor string: a length of 10 puts the count at 14. A length past the block
    // makes the count read as 0, so the list stays empty.
    qsizetype at = 4 + qsizetype(le32(block, 0));
    const quint32 count = le32(block, at);
    at += 4;
    for (quint32 i = 0; i < count && at + 4 <= block.size(); ++i) {
        const qsizetype length = le32(block, at);
        if (length > block.size() - at - 4)
            break;
        const QByteArray entry = block.mid(at + 4, length);
        at += 4 + length;
        const qsizetype equals = entry.indexOf('=');
        // Only the first "=" splits, so a value may contain more of them; an entry without a key
        // is dropped.
        if (equals > 0)
            items.append({entry.left(equals).toUpper(), entry.mid(equals + 1), true, 1});
    }
    return items;
}

QByteArray RawTagBlocks::flacCommentBlock(TagLib::IOStream &stream)
{
    qint64 at = 0;
    const QByteArray id3 = readAt(stream, 0, 10);
    if (id3.startsWith("ID3") && id3.size() == 10) {
        const auto byte = [&id3](int i) { return qint64(static_cast<unsigned char>(id3[i]) & 0x7f); };
        // Steps over a leading ID3v2 tag, whose size has 7 bits per byte: 0, 0, 2, 1 is 2 * 128 +
        // 1 = 257. With the 10-byte header the marker is expected at 267, or at 277 when flag 0x10
        // announces a footer.
        at = 10 + (byte(6) << 21 | byte(7) << 14 | byte(8) << 7 | byte(9)) + ((id3[5] & 0x10) ? 10 : 0);
    }
    if (readAt(stream, at, 4) != "fLaC")
        return {};
    at += 4;
    for (bool last = false; !last;) {
        const QByteArray header = readAt(stream, at, 4);
        // Also ends the walk when the stream runs out before a block marked as last.
        if (header.size() != 4)
            return {};
        last = header[0] & 0x80;
        // The first header byte holds the last-block bit and the type (4 is the Vorbis comment);
        // the mask leaves the 24-bit length.
        const qint64 length = be32(header, 0) & 0xffffff;
        if ((header[0] & 0x7f) == 4)
            return readAt(stream, at + 4, length);
        at += 4 + length;
    }
    return {};
}

QList<RawTagBlocks::Item> RawTagBlocks::mp4Items(TagLib::IOStream &stream)
{
    // Treats the whole file as a parent atom, so child() serves the top level too.
    const Atom file{0, stream.length(), QByteArray()};
    std::optional<Atom> ilst = child(stream, file, "moov");
    ilst = ilst ? child(stream, *ilst, "udta") : std::nullopt;
    ilst = ilst ? child(stream, *ilst, "meta") : std::nullopt;
    ilst = ilst ? child(stream, *ilst, "ilst", 4) : std::nullopt; // meta's version and flags come first
    QList<Item> items;
    if (!ilst)
        return items;
    for (const Atom &item : atomsIn(stream, ilst->start, ilst->end)) {
        // The atom's type is the key until a "name" part replaces it, so that part must precede
        // the data it names. Several data parts give several items under one key.
        QByteArray key = item.type;
        for (const Atom &part : atomsIn(stream, item.start, item.end)) {
            const QByteArray content = readAt(stream, part.start, part.end - part.start);
            if (part.type == "name")
                key = content.mid(4).toUpper();
            else if (part.type == "data" && content.size() >= 8) {
                // The type takes the low 24 bits of the first four bytes; four more bytes follow
                // it before the value starts at 8.
                const int type = int(be32(content, 0) & 0xffffff);
                items.append({key, content.mid(8), type == 1 || type == 2, type});
            }
        }
    }
    return items;
}

QList<RawTagBlocks::Item> RawTagBlocks::riffInfo(TagLib::IOStream &stream)
{
    QList<Item> items;
    const QByteArray riff = readAt(stream, 0, 12);
    if (!riff.startsWith("RIFF"))
        return items;
    const qint64 end = stream.length();
    for (qint64 at = 12; at + 8 <= end;) {
        const QByteArray header = readAt(stream, at, 8);
        const qint64 size = le32(header, 4);
        if (header.startsWith("LIST") && readAt(stream, at + 8, 4) == "INFO") {
            // The chunk's size counts the four bytes of "INFO", which are already read.
            const QByteArray info = readAt(stream, at + 12, size - 4);
            for (qsizetype i = 0; i + 8 <= info.size();) {
                const qsizetype length = le32(info, i + 4);
                if (length > info.size() - i - 8)
                    break;
                QByteArray value = info.mid(i + 8, length);
                while (value.endsWith('\0'))
                    value.chop(1);
                items.append({info.mid(i, 4), value, true, 1});
                // Odd-sized chunks are followed by a pad byte that their length leaves out: a
                // length of 5 advances 8 + 5 + 1 = 14.
                i += 8 + length + (length & 1);
            }
        }
        at += 8 + size + (size & 1);
    }
    return items;
}
