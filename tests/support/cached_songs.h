#pragma once

#include <QJsonObject>
#include <QString>

// Songs already in the engine's caches (audio and information file), so playing them sends no
// request: the tone is made in `audioDir`, copied into the audio cache and described by its
// information file. Returns the song's queue entry.
namespace lumora::fixtures {
QJsonObject cacheSong(const QString &audioDir, const QString &songId, double seconds);
// The same for an audio file made by the caller; the entry's extension follows the file's.
QJsonObject cacheAudioFile(const QString &file, const QString &songId);
}
