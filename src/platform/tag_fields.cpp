/*
 * Collects the values of one tag and turns them into text in two passes. The first gathers the
 * byte values, lyrics aside, so that one encoding is chosen from all of them together; the second
 * decodes each value and keeps the order in which they were added.
 */
#include "platform/tag_fields.h"

#include "platform/text_decoding.h"

namespace {
bool decidedAlone(const QByteArray &key)
{
    return key == "LYRICS";
}
} // namespace

void TagFields::addBytes(const QByteArray &key, const QByteArray &value)
{
    m_values.append({key, value, QString(), true});
}

void TagFields::addText(const QByteArray &key, const QString &value)
{
    m_values.append({key, QByteArray(), value, false});
}

QList<std::pair<QByteArray, QString>> TagFields::decoded() const
{
    QList<QByteArray> shared;
    for (const Value &value : m_values) {
        if (value.isBytes && !decidedAlone(value.key))
            shared << value.bytes;
    }
    const TextDecoding::Encoding encoding = TextDecoding::decideEncoding(shared);
    QList<std::pair<QByteArray, QString>> texts;
    texts.reserve(m_values.size());
    for (const Value &value : m_values) {
        // Text values took no part in the encoding choice and pass through unchanged.
        if (!value.isBytes)
            texts.append({value.key, value.text});
        else if (decidedAlone(value.key))
            texts.append({value.key, TextDecoding::decodeText(value.bytes)});
        else
            texts.append({value.key, TextDecoding::decode(value.bytes, encoding)});
    }
    return texts;
}
