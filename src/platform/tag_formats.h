#pragma once

#include "platform/tag_fields.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace TagLib {
class File;
class IOStream;
} // namespace TagLib

// What the tags of one file hold before its texts are decoded: its tags in the order they take
// precedence, and its cover.
struct TagSources {
    QList<TagFields> tags;
    QByteArray cover;
    QString coverMimeType;
};

// One audio format the tag reader knows: how to recognise it, open it through TagLib, and
// collect its tags. Adding a format is adding a row to the table.
struct TagFormat {
    const char *name;
    QList<QLatin1StringView> extensions; // lower case, without the dot
    bool (*matches)(const QByteArray &head);
    TagLib::File *(*open)(TagLib::IOStream *stream);
    void (*collect)(TagLib::File &file, TagLib::IOStream &stream, TagSources &sources);
};

// The format of a file: by its extension when that names one, else by its first bytes (cached
// copies are stored without extension); nullptr when neither tells.
const TagFormat *tagFormatFor(const QString &extension, const QByteArray &head);
// The format its first bytes say, whatever the extension; nullptr when they say nothing.
const TagFormat *tagFormatByContent(const QByteArray &head);
