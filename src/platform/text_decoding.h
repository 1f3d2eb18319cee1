#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Strict decoders for text files of unknown encoding: each gives nothing for bytes that are not
// valid text in its encoding, instead of replacement characters.
namespace TextDecoding {
std::optional<QString> utf8(const QByteArray &bytes);
// GBK through iconv (as GB18030, its superset, so every GBK text decodes the same).
std::optional<QString> gbk(const QByteArray &bytes);
} // namespace TextDecoding
