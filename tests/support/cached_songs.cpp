/*
 * Fills the audio cache and the song information under one song id, waiting for each step, so both
 * are done before the queue entry is returned.
 */
#include "cached_songs.h"

#include "audio_fixtures.h"
#include "platform/download_cache.h"
#include "utils/play/song_info_file.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

QJsonObject lumora::fixtures::cacheSong(const QString &audioDir, const QString &songId, double seconds)
{
    const QString file = QDir(audioDir).filePath(songId + QStringLiteral(".mp3"));
    // An existing file is reused as it is, so `seconds` counts only when the tone is first made.
    if (!QFile::exists(file))
        makeTone(file, seconds);
    return cacheAudioFile(file, songId);
}

QJsonObject lumora::fixtures::cacheAudioFile(const QString &file, const QString &songId)
{
    const QString extension = QFileInfo(file).suffix();
    DownloadCache cache(QStringLiteral("libCachedSongData"));
    QCoro::waitFor(cache.downloadFile(QUrl::fromLocalFile(file), songId));
    QCoro::waitFor(SongInfoFile::update(songId, QJsonObject{{"songTitle", songId.toUpper()}, {"songArtist", "A"},
                                                           {"lyric", ""}, {"songImg", ""}}));
    // For "song1" from an .mp3 the name is "song1.mp3". The size is a fixed 1000, whatever the
    // file's real length.
    return QJsonObject{{"songId", songId}, {"songName", songId + "." + extension}, {"fileSize", 1000},
                       {"fileExtension", extension}, {"createTime", "2024-01-01T00:00:00.000Z"}};
}
