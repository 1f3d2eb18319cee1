#include "platform/text_decoding.h"

#include <QStringDecoder>

#include <iconv.h>

#include <algorithm>

namespace {

// One iconv descriptor per charset and thread: opening one loads and sets up the charset's
// tables, which costs far more than a tag's few conversions.
class Converter
{
public:
    explicit Converter(const char *charset)
        : m_descriptor(iconv_open("UTF-8", charset))
    {
    }
    ~Converter()
    {
        if (m_descriptor != iconv_t(-1))
            iconv_close(m_descriptor);
    }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    std::optional<QString> convert(const QByteArray &bytes) const
    {
        if (m_descriptor == iconv_t(-1))
            return std::nullopt;
        iconv(m_descriptor, nullptr, nullptr, nullptr, nullptr); // back to the initial state
        // Each of these encodings takes at least as many bytes per character as UTF-8 needs
        // less one: the output never outgrows twice the input plus a little.
        QByteArray out(bytes.size() * 2 + 4, Qt::Uninitialized);
        char *in = const_cast<char *>(bytes.constData());
        size_t inLeft = size_t(bytes.size());
        char *to = out.data();
        size_t outLeft = size_t(out.size());
        const size_t result = iconv(m_descriptor, &in, &inLeft, &to, &outLeft);
        if (result == size_t(-1) || inLeft != 0)
            return std::nullopt;
        out.truncate(out.size() - qsizetype(outLeft));
        return QString::fromUtf8(out);
    }

private:
    iconv_t m_descriptor;
};

bool isHigh(char byte)
{
    return static_cast<unsigned char>(byte) >= 0x80;
}

bool isLatin1Letter(unsigned char byte)
{
    return byte >= 0xc0 && byte != 0xd7 && byte != 0xf7;
}

bool isCjkLetter(char16_t c)
{
    return (c >= 0x3040 && c <= 0x30ff) // kana
        || (c >= 0x3400 && c <= 0x4dbf) // extension A
        || (c >= 0x4e00 && c <= 0x9fff) // unified ideographs
        || (c >= 0xf900 && c <= 0xfaff); // compatibility ideographs
}

// A reading that a Chinese tag plausibly meant: some Chinese or Japanese character, nothing
// from the private use area (where the user-defined and unassigned codes of GBK land) and no
// control character.
bool readsAsChinese(const QString &text)
{
    bool cjk = false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0xe000 && u <= 0xf8ff) || c.isSurrogate() || (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r'))
            return false;
        cjk = cjk || isCjkLetter(u);
    }
    return cjk;
}

// How rare, in quarter points, the two-byte characters of `bytes` are in the encoding: nothing for
// its common plane (GB2312's hanzi, lead B0-F7, and symbol rows 1-3 for GBK; the level-1 hanzi,
// A440-C67E, and symbols A1-A3 for Big5), a quarter for GB2312's kana rows (Japanese titles
// and lyrics are written in GBK too), one for the rest. Text really written in one encoding is mostly common
// there and mostly rare in the other's reading.
int rareness(const QByteArray &bytes, bool big5)
{
    int quarters = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x81 || i + 1 >= bytes.size())
            continue;
        const auto trail = static_cast<unsigned char>(bytes[++i]);
        if (big5) {
            const bool common = (lead >= 0xa1 && lead <= 0xc5) || (lead == 0xc6 && trail <= 0x7e);
            quarters += common ? 0 : 4;
            continue;
        }
        const bool common = trail >= 0xa1 && ((lead >= 0xa1 && lead <= 0xa3) || (lead >= 0xb0 && lead <= 0xf7));
        const bool kana = trail >= 0xa1 && (lead == 0xa4 || lead == 0xa5);
        quarters += common ? 0 : kana ? 1 : 4;
        if (trail >= 0x30 && trail <= 0x39)
            i += 2; // a four-byte GB18030 character
    }
    return quarters;
}

bool allDecode(const QList<QByteArray> &fields, std::optional<QString> (*decoder)(const QByteArray &))
{
    return std::all_of(
        fields.begin(), fields.end(), [decoder](const QByteArray &field) { return bool(decoder(field)); });
}

// Every field decodes, and the tag as a whole reads as Chinese: one field in plain ASCII is fine.
bool allReadAsChinese(const QList<QByteArray> &fields, std::optional<QString> (*decoder)(const QByteArray &))
{
    bool chinese = false;
    for (const QByteArray &field : fields) {
        const std::optional<QString> text = decoder(field);
        if (!text)
            return false;
        if (std::none_of(field.begin(), field.end(), isHigh))
            continue;
        if (!readsAsChinese(*text))
            return false;
        chinese = true;
    }
    return chinese;
}

int totalRareness(const QList<QByteArray> &fields, bool big5)
{
    int quarters = 0;
    for (const QByteArray &field : fields)
        quarters += rareness(field, big5);
    return quarters;
}

} // namespace

std::optional<QString> TextDecoding::utf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QString> TextDecoding::gbk(const QByteArray &bytes)
{
    thread_local const Converter converter("GB18030");
    return converter.convert(bytes);
}

std::optional<QString> TextDecoding::gb2312(const QByteArray &bytes)
{
    thread_local const Converter converter("GB2312");
    return converter.convert(bytes);
}

std::optional<QString> TextDecoding::big5(const QByteArray &bytes)
{
    thread_local const Converter converter("BIG5");
    return converter.convert(bytes);
}

bool TextDecoding::isPlausibleLatin1(const QByteArray &bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (!isHigh(bytes[i]))
            continue;
        if (!isLatin1Letter(static_cast<unsigned char>(bytes[i])) || (i + 1 < bytes.size() && isHigh(bytes[i + 1])))
            return false;
    }
    return true;
}

TextDecoding::Encoding TextDecoding::decideEncoding(const QList<QByteArray> &fields)
{
    if (allDecode(fields, utf8))
        return Encoding::Utf8;
    if (std::all_of(fields.begin(), fields.end(), isPlausibleLatin1))
        return Encoding::Latin1;
    // GB2312 is a subset of GBK: the strict reading is the GBK one, named apart when it holds.
    const bool asGbk = allReadAsChinese(fields, gbk);
    const bool asBig5 = allReadAsChinese(fields, big5);
    if (asGbk && (!asBig5 || totalRareness(fields, false) <= totalRareness(fields, true)))
        return allDecode(fields, gb2312) ? Encoding::Gb2312 : Encoding::Gbk;
    if (asBig5)
        return Encoding::Big5;
    return Encoding::Latin1;
}

QString TextDecoding::decode(const QByteArray &bytes, Encoding encoding)
{
    std::optional<QString> text;
    switch (encoding) {
    case Encoding::Utf8:
        text = utf8(bytes);
        break;
    case Encoding::Gb2312:
        text = gb2312(bytes);
        break;
    case Encoding::Gbk:
        text = gbk(bytes);
        break;
    case Encoding::Big5:
        text = big5(bytes);
        break;
    case Encoding::Latin1:
        break;
    }
    return text.value_or(QString::fromLatin1(bytes));
}

QStringList TextDecoding::decodeTagTexts(const QList<QByteArray> &fields)
{
    const Encoding encoding = decideEncoding(fields);
    QStringList texts;
    texts.reserve(fields.size());
    for (const QByteArray &field : fields)
        texts << decode(field, encoding);
    return texts;
}

QString TextDecoding::decodeText(const QByteArray &bytes)
{
    return decode(bytes, decideEncoding({bytes}));
}
