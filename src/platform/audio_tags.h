#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// Loudness values stored in a file's tags: ReplayGain (gains in dB, peaks as sample amplitude
// with 1.0 full scale) and the Opus R128 gains (in dB, relative to -23 LUFS). Absent when the
// tags carry none.
struct LoudnessTags {
    std::optional<double> trackGainDb;
    std::optional<double> trackPeak;
    std::optional<double> albumGainDb;
    std::optional<double> albumPeak;
    std::optional<double> r128TrackGainDb;
    std::optional<double> r128AlbumGainDb;

    bool isEmpty() const;
};

// What the tags of an audio file say, its texts already decoded (see TextDecoding). Texts are ""
// and lists empty when the tag is absent. This is the record other parts store and show.
struct AudioTags {
    QString title;
    QStringList artists; // track artist names, each one entry
    QString author; // "AUTHOR" tag, else the lyricist (ID3v2 TEXT)
    QString album;
    QString albumArtist;
    QString genre;
    int year = 0;
    int track = 0;
    qint64 durationMs = 0;
    int bitrateKbps = 0;
    int sampleRate = 0;
    int channels = 0;
    QByteArray coverArt; // the front cover, else the first embedded picture, raw bytes
    QString coverMimeType;
    QString lyrics; // the embedded unsynchronised lyric text, "" when none
    LoudnessTags loudness;

    // The artist text shown for a song: the artist names joined with "&", or the author when
    // there are no artist names, or "".
    QString artistText() const;
    // Every field on one line for the log (the cover and lyric by size only).
    QString describe() const;
};
