#include "fuzz_inputs.h"

#include "common/lyric_model.h"
#include "models/drive_list_item.h"
#include "models/record_fields.h"
#include "models/song.h"
#include "pages/allSong/library_query.h"
#include "pages/splash/splash_controller.h"
#include "platform/json_text.h"
#include "platform/tag_reader.h"
#include "platform/text_decoding.h"
#include "utils/dio/dio_response.h"
#include "utils/play/lyric_split.h"

#include <QDir>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>

namespace {
QString songProblem(const Song &song)
{
    Song again;
    try {
        again = Song::fromJson(song.toJson());
    } catch (const RecordError &error) {
        return QStringLiteral("a song does not read back from its play-queue form: ") + error.message();
    }
    if (again.songId != song.songId || again.songName != song.songName || again.fileSize != song.fileSize
        || again.fileExtension != song.fileExtension || again.createTime != song.createTime)
        return QStringLiteral("a song reads back changed from its play-queue form");
    return {};
}

QString listingProblem(const QJsonObject &reply)
{
    QList<DriveListItem> items;
    try {
        items = LibraryQuery::pageItems(reply);
    } catch (const RecordError &) {
        return {};
    }
    for (const DriveListItem &item : std::as_const(items)) {
        try {
            if (const QString problem = songProblem(Song::fromDriveItem(item)); !problem.isEmpty())
                return problem;
        } catch (const RecordError &) {
        }
    }
    return {};
}

QString linesProblem(const LyricModel &model)
{
    const QList<LyricLine> &lines = model.lines();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines.at(i).timeMs < lines.at(i - 1).timeMs)
            return QStringLiteral("lyric lines out of time order");
    }
    const qint64 probes[] = {std::numeric_limits<qint64>::min(), -1, 0, 1000, std::numeric_limits<qint64>::max()};
    for (const qint64 position : probes) {
        const int index = model.lineAt(position);
        if (index < -1 || index >= lines.size())
            return QStringLiteral("lyric line index %1 outside %2 lines").arg(index).arg(lines.size());
    }
    for (const LyricLine &line : lines) {
        if (model.isTimed() && lines.at(model.lineAt(line.timeMs)).timeMs != line.timeMs)
            return QStringLiteral("the line at a line's own time starts at another time");
    }
    return {};
}

// One file for the whole run: the tag reader opens files by path.
QString scratchPath()
{
    static const QString path = QDir::temp().filePath(QStringLiteral("lumora-fuzz-audio-%1").arg(QCoreApplication::applicationPid()));
    return path;
}
} // namespace

QString FuzzInputs::settingsText(const QByteArray &bytes)
{
    const std::optional<QVariantMap> decoded = JsonText::decode(bytes);
    if (!decoded)
        return {};
    const QByteArray written = JsonText::encode(*decoded);
    const std::optional<QVariantMap> again = JsonText::decode(written);
    if (!again)
        return QStringLiteral("written settings do not read back: ") + QString::fromUtf8(written.left(200));
    if (JsonText::encode(*again) != written)
        return QStringLiteral("settings change when written and read again: ") + QString::fromUtf8(written.left(200));
    return {};
}

QString FuzzInputs::serviceReply(const QByteArray &bytes)
{
    const QJsonObject reply = DioBody::decoded(bytes).object();
    if (const QString problem = listingProblem(reply); !problem.isEmpty())
        return problem;
    try {
        if (const QString problem = songProblem(Song::fromJson(reply)); !problem.isEmpty())
            return problem;
    } catch (const RecordError &) {
    }
    SplashController::readVersions(reply.value(QStringLiteral("data")).toObject());
    return {};
}

QString FuzzInputs::lyricFile(const QByteArray &bytes)
{
    const QString text = TextDecoding::decodeText(bytes);
    const LyricSplit split = splitLyric(text);
    for (const auto &[main, translation] : {std::pair(split.main, split.translation), std::pair(text, QString())}) {
        const LyricModelPtr model = LyricModel::build(main, translation);
        if (!model)
            continue;
        if (const QString problem = linesProblem(*model); !problem.isEmpty())
            return problem;
    }
    return {};
}

QString FuzzInputs::audioFile(const QByteArray &bytes)
{
    const QString path = scratchPath();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return QStringLiteral("cannot write ") + path;
    file.close();
    TagReader::readTags(path);
    // The same bytes as a file still arriving: its first half and last quarter.
    TagReader::readPartialTags(bytes.left(bytes.size() / 2), bytes.right(bytes.size() / 4), bytes.size(),
                               QStringLiteral("mp3"));
    return {};
}
