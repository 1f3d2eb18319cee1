#pragma once

#include <QString>

namespace localcloud {

// A music folder made up for scale runs: `songs` empty audio files named "artist - title.mp3"
// spread evenly over `folders` folders (artist folders holding album folders), with Chinese and
// Latin names, traditional characters, characters of several readings, brackets and full-width
// letters, so every kind of search has something to find. The same numbers always give the same
// tree. A folder already holding that tree (its stamp file) is left as it is, so a restart is
// cheap. Throws std::runtime_error when the folder cannot be written.
struct GeneratedLibrary
{
    int songs = 100000;
    int folders = 5000;

    void writeTo(const QString &dir) const;
    // The stamp file's name: the numbers the tree was made with.
    QString stampName() const;
};

} // namespace localcloud
