#pragma once

#include <QByteArray>
#include <QString>

// One input of each fuzzed reader, run through the code the player runs on outside data and
// checked for what must hold whatever the bytes are. Each returns "" when all held, else what
// did not. The fuzzers and the ctest test that replays their findings share these.
namespace FuzzInputs {
// The settings file's text: decoded, written again and read back, it must read the same.
QString settingsText(const QByteArray &bytes);
// A reply body of the drive or the account server: listing items, songs, play-queue entries and
// version fields are read from it; a song read from it survives its play-queue form.
QString serviceReply(const QByteArray &bytes);
// An LRC file: decoded as UTF-8 or GBK, split into main text and translation, built into lines
// that are sorted by time and looked up at any position.
QString lyricFile(const QByteArray &bytes);
// An audio file of unknown kind in the cache: tags, lyric frames and lyric comments are read.
QString audioFile(const QByteArray &bytes);
} // namespace FuzzInputs
