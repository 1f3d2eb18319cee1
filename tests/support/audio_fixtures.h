#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Audio files for tests and demo libraries, made on the spot: ffmpeg makes a sine tone, TagLib
// writes the tags (ffmpeg's own lyric metadata is not a standard USLT frame).
namespace lumora::fixtures {

// Tags to write; empty texts and lists are left out.
struct FixtureTags
{
    QString title;
    QStringList artists;  // one ARTIST value per name (ID3v2.4 TPE1 with several values)
    QString author;       // AUTHOR comment in FLAC, lyricist (TEXT) in ID3v2
    QString lyric;        // a USLT frame in MP3, a LYRICS comment in FLAC
    bool cover = false;   // embeds coverPng() as the front cover
};

// Makes `seconds` of a sine tone at `path`; the encoder follows the extension (.mp3, .flac, ...).
// Returns false, after printing ffmpeg's complaint, when ffmpeg fails.
bool makeTone(const QString &path, double seconds = 3.0, int frequencyHz = 440);

// Makes `seconds` of a signal that stays near `level` (−1 to 1, a small ripple on a steady
// level, never near zero) at `rate` Hz, so each sample of it is told apart from silence and from
// another song's level in a recording. The encoder follows the extension.
bool makeLevelTone(const QString &path, double seconds, double level, int rate = 48000);

// Makes `seconds` of equal cosines at each of `frequenciesHz`, together peaking at `peak`
// (0 to 1), at `rate` Hz. The first sample is the peak, so a recording shows where the song starts.
bool makeChord(const QString &path, double seconds, const QList<int> &frequenciesHz, double peak, int rate = 48000);

// Writes the tags into an MP3 (ID3v2.4 only) or FLAC (Vorbis comment and picture block) file.
bool writeTags(const QString &path, const FixtureTags &tags);

// makeTone + writeTags; the path of the file, or "" on failure.
QString makeTaggedTone(const QString &path, const FixtureTags &tags, double seconds = 3.0);

// A small PNG picture (16 × 16, two colours).
QByteArray coverPng();

} // namespace lumora::fixtures
