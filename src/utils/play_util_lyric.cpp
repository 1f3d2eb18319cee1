/*
 * Gets the lyric of the current song from one of two sources and turns it into the model the view
 * draws. The internal source is the song's tag or its info file; the external one is a .lrc file,
 * taken from the download cache or searched for in the song's drive folder. lyricFrom holds the
 * source in effect, 1 for internal and 2 for external, and the model is rebuilt only from that
 * source. Text passes through analyzeLyric, which separates main text and translation, before it
 * is published and built. Loads are coroutines, so after a wait they check that the object still
 * exists and mostly also that their song is still the loaded one before touching shared state.
 */
#include "utils/play_util.h"

#include "platform/console.h"
#include "platform/download_cache.h"
#include "platform/logger.h"
#include "platform/settings.h"
#include "platform/tag_reader.h"
#include "platform/text_decoding.h"
#include "utils/dio/request_body.h"
#include "utils/dio_util.h"
#include "utils/drive_files.h"
#include "utils/play/lyric_split.h"
#include "utils/play/song_info_file.h"
#include "utils/toast_util.h"

#include <QCoroFuture>
#include <QFile>
#include <QJsonArray>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent>

namespace {
const Logger s_log("PlayUtil");
const QString ExternalParseError = QStringLiteral("外置歌词解析异常");

// The text of a downloaded LRC file: UTF-8, or when it is no valid UTF-8 the encoding tags are
// decided by (GB2312, GBK, Big5, Latin-1); nothing when it cannot be read.
std::optional<QString> decodeLyricFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (std::optional<QString> text = TextDecoding::utf8(bytes))
        return text;
    Console::print(QStringLiteral("Unknown exception: ") + QStringLiteral("invalid UTF-8 in ") + path);
    return TextDecoding::decodeText(bytes);
}

// Reads and decodes on a pool thread, so a slow disk does not block the caller. The path is taken
// by value and copied into the lambda, because both outlive the calling expression.
QCoro::Task<std::optional<QString>> decodeLyricFileAsync(QString path)
{
    QFuture<std::optional<QString>> decoding = QtConcurrent::run([path] { return decodeLyricFile(path); });
    co_return co_await decoding;
}

QJsonObject searchBody(const QString &query)
{
    return QJsonObject{{QStringLiteral("drive_id"), Settings::driveId.get()}, {QStringLiteral("query"), query}};
}

// The key set to true marks the text as already split. Without it applyStoredLyric would split a
// lyric with no translation again on every load.
QJsonObject storedLyric(const LyricSplit &split)
{
    return QJsonObject{{QStringLiteral("lyric"), split.main},
                       {QStringLiteral("lyricTranslate"), split.translation},
                       {SongInfoFile::LyricSplitKey, true}};
}

// A quote inside a value would end the quoted string of the search query early: It's becomes
// It\'s.
QString escaped(QString text)
{
    return text.replace(u'\'', QLatin1String("\\'"));
}
} // namespace

// Copies the stored lyric settings into the observable values and builds one style object from
// them. It is run again after a change, as changeLyricAlign does, because lyricUi is a snapshot
// and does not follow the single values.
void PlayUtil::initLyricUI()
{
    const std::optional<qint64> align = Settings::lyricAlign.value();
    if (align)
        lyricAlign.set(*align);
    // A missing setting counts as 1. So none or 1 gives left, 2 gives centre, and any other number
    // gives right.
    const Qt::Alignment alignment = !align || *align == 1 ? Qt::AlignLeft
                                    : *align == 2         ? Qt::AlignHCenter
                                                          : Qt::AlignRight;
    lyricSize.set(Settings::lyricSize.get());
    const std::optional<qint64> weight = Settings::lyricFontWeight.value();
    if (weight)
        lyricFontWeight.set(*weight);
    const QFont::Weight fontWeight = !weight || *weight == 1 ? QFont::Normal : QFont::Bold;
    lyricDefaultFrom.set(Settings::lyricDefaultFrom.get());
    const double size = lyricSize();
    lyricUi.set(MyLyricUi(size, size, size, size, fontWeight, alignment));
}

void PlayUtil::changeLyricAlign(qint64 align)
{
    lyricAlign.set(align);
    Settings::lyricAlign.set(align);
    initLyricUI();
}

// Fills both the main text and the translation of the chosen pair, so afterwards both optionals
// hold a value. Callers rely on that when they dereference them without a check.
void PlayUtil::analyzeLyric(const QString &text, bool internal, Song *song)
{
    const LyricSplit split = splitLyric(text);
    (internal ? song->lyric : song->externalLyric) = split.main;
    (internal ? song->lyricTranslate : song->externalLyricTranslate) = split.translation;
}

// Looks for a file in the same folder with the song's name and the extension .lrc. Only the part
// after the last dot is replaced: "a.b.mp3" searches for "a.b.lrc", and a name without a dot just
// gets the extension added.
QString PlayUtil::externalLyricQuery(const QString &parentFileId, const QString &songName)
{
    const qsizetype dot = songName.lastIndexOf(u'.');
    const QString base = dot < 0 ? songName : songName.left(dot);
    return QStringLiteral("parent_file_id = '") + escaped(parentFileId) + QStringLiteral("' and name = '")
        + escaped(base) + QStringLiteral(".lrc'");
}

// When the text gives no model, an empty one is set instead, so the lines of an earlier song do
// not stay on screen. The result tells the caller whether to report an error.
bool PlayUtil::rebuildLyricModel(const QString &main, const QString &translation)
{
    LyricModelPtr model = LyricModel::build(main, translation);
    // Taken before the move below, which leaves the pointer empty.
    const bool built = bool(model);
    lyricModel.set(built ? std::move(model) : LyricModel::build(QString(), QString()));
    return built;
}

// Shows the internal lyric kept in the info file, without reading the song's tags. The model is
// touched only if the internal source is in effect; otherwise the text is just published for a
// later switch.
void PlayUtil::applyStoredLyric(const QJsonObject &info)
{
    QString lyric = info.value(QStringLiteral("lyric")).toString();
    QString translation = info.value(QStringLiteral("lyricTranslate")).toString();
    if (!lyric.isEmpty() && translation.isEmpty() && !info.contains(SongInfoFile::LyricSplitKey)) {
        // Written before lyrics were split: split it as a first play would, and store that once.
        const LyricSplit split = splitLyric(lyric);
        lyric = split.main;
        translation = split.translation;
        SongInfoFile::update(m_currentSong.songId, storedLyric(split));
    }
    internalLyric.set(lyric);
    internalLyricTranslate.set(lyric.isEmpty() ? QString() : translation);
    if (!lyric.isEmpty() && lyricFrom() == 1 && !rebuildLyricModel(lyric, translation))
        ToastUtil::showErrorMessage(QStringLiteral("歌词解析异常"));
    internalLyricLoading.set(false);
}

// Reads the lyric from the song's own tags. The caller must keep the Song behind the pointer alive
// until the task ends, since it is written to after the wait, even when another song has been
// loaded meanwhile.
QCoro::Task<> PlayUtil::readLyric(Song *song, QString file)
{
    const QPointer<PlayUtil> self(this);
    auto reading = TagReader::readInternalLyricAsync(file);
    const std::optional<QString> lyric = co_await std::move(reading);
    if (lyric) {
        analyzeLyric(*lyric, true, song);
    } else {
        // Empty strings rather than unset optionals: the lines below dereference both fields on
        // this path too.
        song->lyric = QString();
        song->lyricTranslate = QString();
    }
    if (!self || !isLoaded(*song))
        co_return;
    internalLyric.set(*song->lyric);
    internalLyricTranslate.set(*song->lyricTranslate);
    if (lyric && lyricFrom() == 1 && !rebuildLyricModel(*song->lyric, *song->lyricTranslate)) {
        ToastUtil::showErrorMessage(QStringLiteral("歌词读取异常"));
        internalLyric.set(QString());
        internalLyricTranslate.set(QString());
    }
    internalLyricLoading.set(false);
    // Comes after the loading flag is cleared and the text is empty, so sourceOf already answers 2
    // for the automatic choice, in agreement with the switch made here.
    if (!lyric)
        turnAutomaticSourceToExternal();
}

// Resolves a choice to 1 or 2. The automatic choice counts as internal while the internal lyric is
// still loading, and turnAutomaticSourceToExternal corrects that once the tags turn out to hold
// none.
qint64 PlayUtil::sourceOf(qint64 choice) const
{
    if (choice == AutoLyricSource)
        return internalLyricLoading() || !internalLyric().isEmpty() ? 1 : 2;
    return choice == 1 ? 1 : 2;
}

// Does nothing if the song has its own choice, if the default is not automatic, or if the external
// source is already in effect.
void PlayUtil::turnAutomaticSourceToExternal()
{
    if (lyricCustomFrom() != 0 || lyricDefaultFrom() != AutoLyricSource || lyricFrom() == 2)
        return;
    // Set before loading starts, because showExternalLyric leaves the model alone while this is 1.
    // An external load already running needs no second start: it reads this value when it
    // finishes.
    lyricFrom.set(2);
    if (!externalLyricLoading())
        changeLyricToExternal();
}

QCoro::Task<> PlayUtil::writeLyricFromToCacheFile(QString songId, qint64 from)
{
    auto writing = SongInfoFile::update(songId, RequestBody::json(QStringLiteral("lyricFrom"), from));
    co_await std::move(writing);
}

// Remembers whether a search found a file. The key's spelling must match the one
// changeLyricToExternal reads, or a stored "false" would no longer spare the search.
QCoro::Task<> PlayUtil::writeHaveExternalLyricToCacheFile(QString songId, bool have)
{
    auto writing = SongInfoFile::update(songId, RequestBody::json(QStringLiteral("havaExternalLyric"), have));
    co_await std::move(writing);
}

// Ends a search with no lyric. If another song is loaded by now, the text and the loading flag
// belong to that song and are left as they are.
void PlayUtil::endExternalLyricSearch(const Song &song)
{
    if (!isLoaded(song))
        return;
    externalLyric.set(QString());
    externalLyricLoading.set(false);
}

void PlayUtil::failExternalLyric(const Song &song)
{
    // Checked here as well as in endExternalLyricSearch, so no error message appears for a song
    // the user has already left.
    if (!isLoaded(song))
        return;
    ToastUtil::showErrorMessage(ExternalParseError);
    endExternalLyricSearch(song);
}

// Expects analyzeLyric to have filled the external fields of the song and the caller to have
// checked that the song is still loaded.
void PlayUtil::showExternalLyric(const Song &song)
{
    externalLyric.set(*song.externalLyric);
    externalLyricTranslate.set(*song.externalLyricTranslate);
    // The view changes only while the external source is the one in effect.
    if (lyricFrom() != 1 && !rebuildLyricModel(*song.externalLyric, *song.externalLyricTranslate)) {
        s_log.severe(QStringLiteral("外置歌词无法显示：") + song.songName);
        ToastUtil::showErrorMessage(ExternalParseError);
        externalLyric.set(QString());
    }
}

// Returns true only if the text was decoded and published for the loaded song. On false the caller
// has nothing to clean up: either the state is no longer this song's, or failExternalLyric has
// already ended the search.
QCoro::Task<bool> PlayUtil::showCachedExternalLyric(Song song, QString file)
{
    const QPointer<PlayUtil> self(this);
    auto decoding = decodeLyricFileAsync(file);
    const std::optional<QString> text = co_await std::move(decoding);
    if (!self || !isLoaded(song))
        co_return false;
    if (!text) {
        failExternalLyric(song);
        co_return false;
    }
    analyzeLyric(*text, false, &song);
    showExternalLyric(song);
    co_return true;
}

// Uses the cached file if there is one, else takes the folder id from the info file and searches
// the drive. A missing info file gives an empty id, which makes searchExternalLyric end at once.
QCoro::Task<> PlayUtil::loadExternalLyric(Song song, quint64 load)
{
    const QPointer<PlayUtil> self(this);
    if (!m_externalLyricCache->getFileFromCache(song.songId)) {
        auto reading = SongInfoFile::read(song.songId);
        const std::optional<QJsonObject> info = co_await std::move(reading);
        if (!self)
            co_return;
        auto searching = searchExternalLyric(song, info.value_or(QJsonObject()).value(QStringLiteral("parentFileId")).toString());
        co_await std::move(searching);
        co_return;
    }
    auto showing = showCachedExternalLyric(song, *m_externalLyricCache->getFileFromCache(song.songId));
    const bool shown = co_await std::move(showing);
    if (!shown)
        co_return;
    // The searching state ends a moment later, and only while this load is still the last one.
    QTimer::singleShot(1000, this, [this, load] {
        // The object is also the timer's context, so Qt drops the call if the object is destroyed
        // within that second.
        if (isCurrentLoad(load))
            externalLyricLoading.set(false);
    });
}

// Runs in three steps: search the folder, download the first hit, pass the file to
// receiveExternalLyric. A failure in the first two steps is logged and ends the search without a
// message to the user.
QCoro::Task<> PlayUtil::searchExternalLyric(Song song, QString parentFileId)
{
    const QPointer<PlayUtil> self(this);
    if (parentFileId.isEmpty()) {
        // Without the song's folder there is nothing to search in.
        endExternalLyricSearch(song);
        co_return;
    }
    QJsonArray items;
    try {
        auto request = DioUtil::instance().request(
            QStringLiteral("/adrive/v1.0/openFile/search"), DioMethod::post, QVariantMap(),
            searchBody(externalLyricQuery(parentFileId, song.songName)), nullptr, DriveFiles::driveOptions());
        const DioBody reply = co_await std::move(request);
        items = reply.object().value(QStringLiteral("items")).toArray();
    } catch (const std::exception &error) {
        s_log.fine(QStringLiteral("调用者发现异常：") + QString::fromUtf8(error.what()));
        if (self)
            endExternalLyricSearch(song);
        co_return;
    }
    if (!self)
        co_return;
    if (items.isEmpty()) {
        endExternalLyricSearch(song);
        // Stored only when the drive answered with no hit. After a network error nothing is
        // written, so a later switch to the external source searches again.
        writeHaveExternalLyricToCacheFile(song.songId, false);
        co_return;
    }
    QString file;
    try {
        const QUrl url(items.first().toObject().value(QStringLiteral("url")).toString());
        // Cached under the song id, the key by which loadExternalLyric and changeLyricToExternal
        // look the file up.
        auto download = m_externalLyricCache->downloadFile(url, song.songId);
        file = co_await std::move(download);
    } catch (const std::exception &error) {
        s_log.fine(QStringLiteral("异常：") + QString::fromUtf8(error.what()));
        if (self)
            endExternalLyricSearch(song);
        co_return;
    }
    if (self)
        receiveExternalLyric(song, file);
}

QCoro::Task<> PlayUtil::receiveExternalLyric(Song song, QString file)
{
    const QPointer<PlayUtil> self(this);
    auto decoding = decodeLyricFileAsync(file);
    const std::optional<QString> text = co_await std::move(decoding);
    if (!self)
        co_return;
    if (!text) {
        failExternalLyric(song);
        co_return;
    }
    analyzeLyric(*text, false, &song);
    // Written before the check for the loaded song, because the finding belongs to this song id
    // even if the user has moved on.
    writeHaveExternalLyricToCacheFile(song.songId, true);
    if (!isLoaded(song))
        co_return;
    showExternalLyric(song);
    externalLyricLoading.set(false);
}

// Searches the drive again without looking at the cache or at the stored search result.
QCoro::Task<> PlayUtil::refreshCurrentExternalLyric()
{
    const QPointer<PlayUtil> self(this);
    // A copy, because m_currentSong may become another song during the waits.
    const Song song = m_currentSong;
    externalLyricLoading.set(true);
    auto reading = SongInfoFile::read(song.songId);
    const std::optional<QJsonObject> info = co_await std::move(reading);
    if (!self)
        co_return;
    if (!info) {
        ToastUtil::showErrorMessage(QStringLiteral("歌曲信息文件缺失,请重新加载当前歌曲"));
        if (isLoaded(song))
            externalLyricLoading.set(false);
        co_return;
    }
    auto searching = searchExternalLyric(song, info->value(QStringLiteral("parentFileId")).toString());
    co_await std::move(searching);
}

QCoro::Task<> PlayUtil::changeLyricToInternal()
{
    const QPointer<PlayUtil> self(this);
    const QString songId = currentSongId();
    internalLyricLoading.set(true);
    auto reading = SongInfoFile::read(songId);
    const std::optional<QJsonObject> info = co_await std::move(reading);
    // If the song has changed, the loading flag now belongs to the new song's load and must not be
    // cleared here.
    if (!self || songId != currentSongId())
        co_return;
    if (info) {
        const QString lyric = info->value(QStringLiteral("lyric")).toString();
        const QString translation = info->value(QStringLiteral("lyricTranslate")).toString();
        internalLyric.set(lyric);
        internalLyricTranslate.set(lyric.isEmpty() ? QString() : translation);
        if (!lyric.isEmpty() && !rebuildLyricModel(lyric, translation)) {
            ToastUtil::showErrorMessage(QStringLiteral("内置歌词解析异常"));
            internalLyric.set(QString());
        }
    }
    internalLyricLoading.set(false);
}

// Tries the cache first, then the info file, and goes to the network only if that file does not
// rule a lyric out.
QCoro::Task<> PlayUtil::changeLyricToExternal()
{
    const QPointer<PlayUtil> self(this);
    Song song = m_currentSong;
    externalLyricLoading.set(true);
    if (const std::optional<QString> cached = m_externalLyricCache->getFileFromCache(song.songId)) {
        auto showing = showCachedExternalLyric(song, *cached);
        const bool shown = co_await std::move(showing);
        if (shown)
            externalLyricLoading.set(false);
        co_return;
    }
    auto reading = SongInfoFile::read(song.songId);
    const std::optional<QJsonObject> info = co_await std::move(reading);
    if (!self || !isLoaded(song))
        co_return;
    if (!info) {
        ToastUtil::showErrorMessage(QStringLiteral("歌曲信息文件缺失,请重新加载当前歌曲"));
        externalLyricLoading.set(false);
        co_return;
    }
    const QJsonValue found = info->value(QStringLiteral("havaExternalLyric"));
    // Three cases: no stored value means no search has finished yet, so one is made; true means a
    // file was found before but is not in the cache, so it is fetched again; false skips the
    // search.
    if (!found.isBool() || found.toBool()) {
        refreshCurrentExternalLyric();
        co_return;
    }
    endExternalLyricSearch(song);
}

QCoro::Task<> PlayUtil::changeLyricDefaultFrom(qint64 from)
{
    Settings::lyricDefaultFrom.set(from);
    lyricDefaultFrom.set(from);
    // The song's own choice goes before the default, so the new default is only stored and the
    // lyric on screen stays.
    if (lyricCustomFrom() != 0)
        co_return;
    if (sourceOf(from) == 1) {
        lyricFrom.set(1);
        // While a load is still running it is left to finish: it checks lyricFrom at its end and
        // builds the model itself.
        if (!internalLyricLoading())
            changeLyricToInternal();
    } else {
        lyricFrom.set(2);
        if (!externalLyricLoading())
            changeLyricToExternal();
    }
}

// Records the song's own choice, with 0 meaning the default, and reloads only if the source in
// effect really changes. The early returns cover the cases where it stays the same.
void PlayUtil::changeLyricCustomFrom(qint64 from)
{
    const QString songId = currentSongId();
    // The choice is stored also when it is 0, so the next load follows the global source.
    writeLyricFromToCacheFile(songId, from);
    bool internal = false;
    if (from == 1) {
        internal = true;
        if (lyricFrom() != 2) {
            lyricCustomFrom.set(1);
            return;
        }
    } else if (from != 0) {
        if (lyricFrom() != 1) {
            lyricCustomFrom.set(from);
            return;
        }
    } else {
        internal = sourceOf(lyricDefaultFrom()) == 1;
        // Going back to the default changes the source only if the old choice was the opposite
        // one. With a default that resolves to 1, an old choice of 2 goes on to switch to
        // internal, while an old choice of 1 just becomes 0.
        if (lyricCustomFrom() != (internal ? 2 : 1)) {
            lyricCustomFrom.set(0);
            return;
        }
    }
    lyricCustomFrom.set(from);
    lyricFrom.set(internal ? 1 : 2);
    if (internal && !internalLyricLoading())
        changeLyricToInternal();
    else if (!internal && !externalLyricLoading())
        refreshCurrentExternalLyric();
}
