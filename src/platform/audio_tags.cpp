#include "platform/audio_tags.h"

bool LoudnessTags::isEmpty() const
{
    return !trackGainDb && !trackPeak && !albumGainDb && !albumPeak && !r128TrackGainDb && !r128AlbumGainDb;
}

QString AudioTags::artistText() const
{
    return artists.isEmpty() ? author : artists.join(u'&');
}

QString AudioTags::describe() const
{
    const auto number
        = [](const std::optional<double> &value) { return value ? QString::number(*value) : QStringLiteral("-"); };
    return QStringLiteral("title=%1 artists=[%2] author=%3 album=%4 albumArtist=%5 genre=%6 year=%7 track=%8 "
                          "durationMs=%9 bitrate=%10kbps sampleRate=%11 channels=%12 cover=%13 bytes %14 "
                          "lyrics=%15 chars replayGain=%16/%17 album %18/%19 r128=%20/%21")
        .arg(title, artists.join(QStringLiteral(", ")), author, album, albumArtist, genre)
        .arg(year)
        .arg(track)
        .arg(durationMs)
        .arg(bitrateKbps)
        .arg(sampleRate)
        .arg(channels)
        .arg(coverArt.size())
        .arg(coverMimeType)
        .arg(lyrics.size())
        .arg(number(loudness.trackGainDb), number(loudness.trackPeak), number(loudness.albumGainDb),
            number(loudness.albumPeak), number(loudness.r128TrackGainDb), number(loudness.r128AlbumGainDb));
}
