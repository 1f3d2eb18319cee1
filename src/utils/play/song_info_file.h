#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

// The per-song information files in the cache folder's "libCachedInfoData": one UTF-8 JSON object
// per song, named by the song's drive file id. Every read and every read-modify-write runs on one
// worker thread, one after another, so writers never interleave and the UI thread never waits
// for the disk; each write replaces the file atomically. Background work (the covers of list rows
// scrolled past) waits behind the rest, so a song's start never queues behind a long list.
class SongInfoFile
{
public:
    enum class Priority { Normal, Background };

    // Set beside "lyric" once it holds the main lines alone; files written before lyrics were
    // split hold the whole text there.
    static inline const QString LyricSplitKey = QStringLiteral("lyricSplit");

    static QString folder();
    static QString pathOf(const QString &songId);

    // The song's information, or nothing when the file is missing or is not a JSON object.
    // A refused song id reads as missing.
    static QCoro::Task<std::optional<QJsonObject>> read(QString songId, Priority priority = Priority::Normal);
    // Sets the given keys, keeping every other key of the file.
    static QCoro::Task<> update(QString songId, QJsonObject values, Priority priority = Priority::Normal);
    // Sets the same keys in every song whose information holds `value` under `key`: `valuesFor`
    // is given the information of all of them and returns the keys to set (none when empty), which
    // are returned too. Reads the whole folder.
    using GroupValues = std::function<QJsonObject(const QList<QJsonObject> &group)>;
    static QCoro::Task<QJsonObject> updateGroup(QString key, QJsonValue value, GroupValues valuesFor,
                                                Priority priority = Priority::Normal);
};
