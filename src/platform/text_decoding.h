#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Strict decoders for text of unknown encoding: each gives nothing for bytes that are not valid
// text in its encoding, instead of replacement characters.
namespace TextDecoding {
std::optional<QString> utf8(const QByteArray &bytes);
// GBK through iconv (as GB18030, its superset, so every GBK text decodes the same).
std::optional<QString> gbk(const QByteArray &bytes);
// The GB2312 (EUC-CN) subset only: the common simplified characters.
std::optional<QString> gb2312(const QByteArray &bytes);
std::optional<QString> big5(const QByteArray &bytes);

// Every byte from 0x80 up is a Latin-1 letter (À-ÿ but × and ÷) and no two of them stand side by
// side: "Björk", "Mötley Crüe". Two-byte Chinese encodings always put high bytes in pairs.
bool isPlausibleLatin1(const QByteArray &bytes);

enum class Encoding { Utf8, Latin1, Gb2312, Gbk, Big5 };

// The one encoding of a tag whose texts come as bytes of no reliable encoding (ID3v1, ID3v2
// Latin-1 frames, RIFF INFO, or bytes that are no valid UTF-8 where UTF-8 was promised). In
// order: valid UTF-8; plausible Latin-1; strict GB2312, else GBK/GB18030, when every field
// decodes to text with Chinese or Japanese characters and nothing private; Big5 likewise, taken
// over GBK when both read so and its reading has fewer rare characters; Latin-1. Deciding over all fields of a tag
// keeps one field's chance pattern from flipping the others.
Encoding decideEncoding(const QList<QByteArray> &fields);
QString decode(const QByteArray &bytes, Encoding encoding);
// decideEncoding over `fields`, then each field decoded.
QStringList decodeTagTexts(const QList<QByteArray> &fields);
// The same rule for one text on its own (a lyric file, an embedded lyric).
QString decodeText(const QByteArray &bytes);
} // namespace TextDecoding
