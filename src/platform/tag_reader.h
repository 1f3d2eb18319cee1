#pragma once

#include "platform/audio_tags.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <optional>

// Reads the tags of audio files through TagLib, one table row per format (MP3 with ID3v2, APE
// and ID3v1; FLAC; MP4/M4A/ALAC; Ogg Vorbis; Opus; APE; WavPack; WMA; WAV; AIFF). The kind of a
// file comes from its extension, or from its first bytes when the extension says nothing (cached
// files are stored without one). Texts stored without a reliable encoding are decoded per tag by
// TextDecoding's rule, so GBK and Big5 titles come back and real Latin-1 names stay.
// The plain functions block on file I/O: on the UI thread use the ...Async forms, which run them
// on the thread pool.
class TagReader {
public:
    // nullopt when the file cannot be opened or is no audio file of a known format.
    static std::optional<AudioTags> readTags(const QString &path);
    static QCoro::Task<std::optional<AudioTags>> readTagsAsync(QString path);

    // Which bytes of a file of `totalSize` bytes a read of its tags needs, told by its first bytes
    // `head` (a few KiB are enough to tell): the leading tag block and the audio headers after it,
    // and the end of the file where ID3v1 and APE tags (and an MP4 index written last) stand.
    struct Extent {
        qint64 head;
        qint64 tail;
    };
    static Extent partialExtent(const QByteArray &head, qint64 totalSize);
    // How many bytes at the end of a file its ID3v1 and APE tags take, told by its last bytes
    // `tail`: an APE tag with a cover can outgrow the tail partialExtent asks for.
    static qint64 trailingTagsSize(const QByteArray &tail);

    // The tags of a file still arriving: its first bytes, its last bytes, its whole size and the
    // extension of its name. nullopt as for readTags.
    static std::optional<AudioTags> readPartialTags(
        const QByteArray &head, const QByteArray &tail, qint64 totalSize, const QString &extension);
    static QCoro::Task<std::optional<AudioTags>> readPartialTagsAsync(
        QByteArray head, QByteArray tail, qint64 totalSize, QString extension);

    // The song's embedded lyric text (ID3v2 USLT, Vorbis LYRICS/UNSYNCEDLYRICS, MP4 ©lyr, APEv2
    // Lyrics, WM/Lyrics); nullopt when there is none or the file is unreadable.
    static std::optional<QString> readInternalLyric(const QString &path);
    static QCoro::Task<std::optional<QString>> readInternalLyricAsync(QString path);
};
