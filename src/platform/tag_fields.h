#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

// The texts of one tag under common field names (TITLE, ARTIST, ALBUM, ALBUMARTIST, TRACKNUMBER,
// LYRICS, REPLAYGAIN_TRACK_GAIN, ...), in tag order. A value comes either as bytes whose
// encoding is still to be decided (legacy single-byte frames, or UTF-8 that a format promised)
// or as text its format stored unambiguously (UTF-16).
class TagFields {
public:
    void addBytes(const QByteArray &key, const QByteArray &value);
    void addText(const QByteArray &key, const QString &value);
    bool isEmpty() const { return m_values.isEmpty(); }

    // Every value as text. The byte values take one encoding decided over the whole tag
    // (TextDecoding::decideEncoding); a lyric is decided on its own, its length would outweigh
    // the short fields.
    QList<std::pair<QByteArray, QString>> decoded() const;

private:
    struct Value {
        QByteArray key;
        QByteArray bytes;
        QString text;
        bool isBytes;
    };
    QList<Value> m_values;
};
