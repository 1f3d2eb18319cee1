/*
 * Takes a song from its id to sound and fills the title, artist, cover and lyric state on the way.
 * play() opens the cached file, a stored address that is still fresh, or a newly requested one,
 * then starts caching and tag reading without waiting for them. What is learnt goes into the
 * song's information file, which the next load reads first. A newer play() can start while a
 * coroutine waits, so load steps compare their serial, and background steps their song id, before
 * touching what is shown. onStreamBroken() and recoverStream() reopen a stream that broke off.
 */
#include "utils/play_util.h"

#include "models/drive_list_item.h"
#include "models/record_fields.h"
#include "platform/download_cache.h"
#include "platform/logger.h"
#include "platform/memory_trim.h"
#include "platform/settings.h"
#include "platform/tag_reader.h"
#include "service/play_service.h"
#include "utils/db/collection_db_operator.h"
#include "utils/db/song_collection_db_operator.h"
#include "utils/db_util.h"
#include "utils/dio/dio_interceptors.h"
#include "utils/dio/request_body.h"
#include "utils/dio_util.h"
#include "utils/drive_files.h"
#include "utils/play/loudness_level.h"
#include "utils/play/song_info_file.h"
#include "utils/play/song_tag_texts.h"
#include "utils/play/sound_state.h"
#include "utils/play/streamed_tags.h"
#include "utils/song_sort_key.h"
#include "utils/toast_util.h"

#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QCoroTimer>
#include <QUrl>

namespace {
const Logger s_log("PlayUtil");
// Matches the expire_sec of 1800 that requestDownloadAddress() asks for. An address fetched 1700
// seconds ago is opened again, one fetched 1801 seconds ago is replaced.
constexpr double AddressLifetimeSeconds = 1800;

double nowInSeconds()
{
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

// A missing field and one that is not text both give an empty string, so callers that must tell
// "absent" from "empty" check contains() first.
QString text(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toString();
}

// GCC 12 mishandles objects built within a co_await expression: coroutines here await only named
// tasks.

// A drive request whose failure the caller reports itself.
RequestOptions quietDriveOptions()
{
    return DriveFiles::driveOptions(RequestBody::map(QStringLiteral("ownErrorMessage"), true));
}

// A drive request carrying the song's drive and file id.
QCoro::Task<QJsonObject> driveFileRequest(QString path, QString songId, QJsonObject extra = {},
                                          RequestOptions options = DriveFiles::driveOptions())
{
    const QJsonObject body = RequestBody::merged(
        RequestBody::json(QStringLiteral("drive_id"), Settings::driveId.get(), QStringLiteral("file_id"), songId), extra);
    auto request = DioUtil::instance().request(path, DioMethod::post, QVariantMap(), body, nullptr, options);
    const DioBody reply = co_await std::move(request);
    co_return reply.object();
}

// Address and time are stored together, because play() and engineAddressOf() reuse an address only
// when its time is there to be checked.
QJsonObject addressInfo(const QString &url, double gotAt)
{
    return QJsonObject{{QStringLiteral("songUrl"), url}, {QStringLiteral("songUrlGetTime"), gotAt}};
}

// A song without a lyric is stored with an empty one, not without the field: applyInfo() takes the
// empty text as "read, none embedded" and a missing field as "tags still to be read".
QJsonObject tagInfo(const QString &title, const QString &artist, const Song &song)
{
    return QJsonObject{{QStringLiteral("songTitle"), title},
                       {QStringLiteral("songArtist"), artist},
                       {QStringLiteral("lyric"), song.lyric.value_or(QString())},
                       {QStringLiteral("lyricTranslate"), song.lyricTranslate.value_or(QString())},
                       {SongInfoFile::LyricSplitKey, true}};
}

// An empty cover is stored as well. applyCover() reads it as the answer that there is no cover and
// does not ask the drive again.
QJsonObject coverInfo(const QString &cover, const QVariantMap &detail)
{
    return QJsonObject{{QStringLiteral("songImg"), cover},
                       {QStringLiteral("parentFileId"), detail.value(QStringLiteral("parentFileId")).toString()}};
}

QVariantMap detailOf(const QJsonObject &reply)
{
    std::optional<QString> cover;
    try {
        cover = DriveListItem::coverAddressOf(reply);
    } catch (const RecordError &) {
        // a cover address that is not text is no cover
    }
    return QVariantMap{{QStringLiteral("parentFileId"), reply.value(QStringLiteral("parent_file_id")).toString()},
                       {QStringLiteral("songImg"), cover.value_or(QString())}};
}

// Download and cover addresses carry their signature in the query: the log gets every address
// of a reply without it, however deep it sits.
QJsonValue withoutSignatures(const QJsonValue &value)
{
    // Only text containing "://" is treated as an address and loses its query; other text passes
    // unchanged. Arrays and objects are rebuilt element by element, and the remaining values end
    // the recursion.
    if (value.isString()) {
        const QString text = value.toString();
        return text.contains(QStringLiteral("://")) ? QUrl(text).adjusted(QUrl::RemoveQuery).toString() : text;
    }
    if (value.isArray()) {
        QJsonArray array;
        for (const QJsonValue &element : value.toArray())
            array.append(withoutSignatures(element));
        return array;
    }
    if (!value.isObject())
        return value;
    QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it)
        it.value() = withoutSignatures(it.value());
    return object;
}

QString loggable(const QJsonObject &reply)
{
    return QString::fromUtf8(QJsonDocument(withoutSignatures(reply).toObject()).toJson(QJsonDocument::Compact));
}
} // namespace

QCoro::Task<> PlayUtil::play(Song song)
{
    const QPointer<PlayUtil> self(this);
    // Marks this load as the current one. After a wait, a serial that no longer matches means
    // another play() has taken over, and this one must leave without touching the player or the
    // observables.
    const quint64 load = ++m_loadSerial;
    // Any song loaded after the restored one plays from its start.
    m_restoreProgressPending = false;
    m_streamRecoveries = 0;
    loadFailed.set(false);
    m_currentSong = song;
    isBuffering.set(true);
    currentSongId.set(song.songId);
    songName.set(song.songName);
    fileSize.set(song.fileSize);
    fileExtension.set(song.fileExtension);
    createTime.set(song.createTime);
    lyricModel.set(LyricModel::build(QString(), QString())); // no line of the song before survives
    m_expectExternalLyric = false;
    // A lyric search of the song before ends with it: one still marked running would keep a
    // source chosen for this song from starting its own.
    externalLyricLoading.set(false);
    if (!DownloadCache::isValidKey(song.songId)) {
        // The id would become a file name in the caches; a drive never hands out such ids.
        s_log.warning(QStringLiteral("拒绝了不合法的歌曲 id：") + song.songId);
        showLoadFailure();
        co_return;
    }

    auto reading = SongInfoFile::read(song.songId);
    const std::optional<QJsonObject> stored = co_await std::move(reading);
    if (!self || !isCurrentLoad(load))
        co_return;
    const QJsonObject info = stored.value_or(QJsonObject());
    if (!stored) {
        s_log.fine(QStringLiteral("当前歌曲信息文件没有缓存过"));
        applyNeverSeenLyricState();
    }
    judgeIsFavoriteOfCurrentSong();
    // Has to come before openMedia(), which asks the loudness object for the sound of the loaded
    // song.
    m_sound->loudness()->songLoaded(song.songId, info);

    bool opened = false;
    QString cacheFile;
    // The cached file wins over a stored address, however fresh, so a cached song needs no
    // download address.
    if (const std::optional<QString> cached = m_songCache->getFileFromCache(song.songId)) {
        s_log.fine(QStringLiteral("当前歌曲缓存过了"));
        m_isCacheSong = true;
        cacheFile = *cached;
        openMedia(cacheFile);
        opened = true;
    } else {
        m_isCacheSong = false;
        if (!info.contains(QStringLiteral("songUrl"))) {
            s_log.fine(QStringLiteral("当前歌曲没有缓存过,也没链接"));
        } else {
            song.songUrl = text(info, "songUrl");
            s_log.fine(QStringLiteral("当前歌曲没有缓存过,但有链接"));
            const QJsonValue gotAt = info.value(QStringLiteral("songUrlGetTime"));
            // A stale address leaves `opened` false; openDownloadAddress() then replaces it
            // further down. A time that is missing or not a number counts as stale.
            if (gotAt.isDouble() && nowInSeconds() - gotAt.toDouble() <= AddressLifetimeSeconds) {
                openMedia(*song.songUrl);
                opened = true;
            }
        }
    }

    bool mustReadTags = false;
    // Runs after the media has been opened, so the sound does not wait for texts, cover or lyric.
    applyInfo(info, &mustReadTags);
    auto cover = applyCover(song.songId, info);
    co_await std::move(cover);
    if (!self || !isCurrentLoad(load))
        co_return;
    // Not awaited: the search for the LRC file runs beside the load and must not delay the start
    // of playback.
    if (lyricFrom() != 1 && m_expectExternalLyric)
        loadExternalLyric(song, load);

    if (!opened) {
        auto opening = openDownloadAddress(&song, load);
        // False means that a newer load took over or that no address came; in the second case the
        // failure is already shown, so nothing is left to do here.
        if (!co_await std::move(opening))
            co_return;
    }
    if (!self)
        co_return;
    // m_currentSong was copied before the address was known, so it is brought up to date here.
    m_currentSong.songUrl = song.songUrl;

    if (!m_isCacheSong) {
        // A song evicted from the cache comes back to it when played again.
        cacheAndReadTags(song, mustReadTags);
    } else {
        m_songCache->recordPlay(song.songId);
        if (mustReadTags)
            readSongInfo(song, cacheFile);
        else
            m_sound->loudness()->measureIfNeeded(song.songId, info, cacheFile);
    }
    // What the load and the song before it freed (media buffers, replies, pictures) goes back to
    // the system, so that a day of songs does not leave the heap ever larger.
    MemoryTrim::trimSoon();
    // A held load stays paused, and so does one paused meanwhile, unless play was pressed since.
    const bool keepPaused = (m_heldLoad == load || m_pausedLoad == load) && !isPlaying();
    // The marks hold load serials and so lapse by themselves: with m_pausedLoad at 7, load 7 stays
    // paused, while load 8 no longer matches and plays.
    if (loadFailed() || keepPaused)
        co_return;
    isPlaying.set(true);
    if (m_player)
        m_player->play();
}

void PlayUtil::openMedia(const QString &urlOrFile)
{
    // The restored load is armed as its media opens, so its first duration report restores the
    // stored position and no earlier item's does.
    m_restoreProgressPending = m_heldLoad == m_loadSerial;
    m_openedLoad = m_loadSerial;
    // Tells a download address from the path of a cached file, which has no scheme.
    m_openedStream = urlOrFile.contains(QStringLiteral("://"));
    if (!m_player)
        return;
    // The song the player moved on to by itself is open already, and playing: with the gain it
    // was handed over with, unless it was measured since.
    if (m_player->adoptAdvanced(urlOrFile)) {
        isBuffering.set(m_player->isBuffering());
        m_player->setItemGain(m_sound->loudness()->loadedSongSound().gainDb);
    } else {
        m_player->open(urlOrFile, false, m_sound->loudness()->loadedSongSound());
    }
}

// Works through the same choices as play() but touches no observable, so it can run for a song
// that is not loaded.
QCoro::Task<QString> PlayUtil::engineAddressOf(Song song)
{
    const QPointer<PlayUtil> self(this);
    if (const std::optional<QString> cached = m_songCache->getFileFromCache(song.songId))
        co_return *cached;
    auto reading = SongInfoFile::read(song.songId);
    const std::optional<QJsonObject> stored = co_await std::move(reading);
    const QJsonObject info = stored.value_or(QJsonObject());
    const QJsonValue gotAt = info.value(QStringLiteral("songUrlGetTime"));
    if (info.contains(QStringLiteral("songUrl")) && gotAt.isDouble()
        && nowInSeconds() - gotAt.toDouble() <= AddressLifetimeSeconds)
        co_return text(info, "songUrl");
    auto request = requestDownloadAddress(song.songId, true);
    const std::optional<QString> address = co_await std::move(request);
    const QString url = address.value_or(QString());
    if (!self || url.isEmpty())
        co_return QString();
    // Stored so that play() finds this address while it is fresh and passes the same text to
    // openMedia(), instead of requesting another one.
    auto saving = SongInfoFile::update(song.songId, addressInfo(url, nowInSeconds()));
    co_await std::move(saving);
    co_return url;
}

// Used when no information file exists and when the file has no tags yet. With the global source
// at 1 or 3 the embedded lyric is shown as loading; with 2 the LRC is, and m_expectExternalLyric
// makes play() start the search.
void PlayUtil::applyNeverSeenLyricState()
{
    lyricCustomFrom.set(0);
    // The automatic source starts with the embedded lyric: the tags tell whether there is one.
    if (lyricDefaultFrom() == 1 || lyricDefaultFrom() == AutoLyricSource) {
        lyricFrom.set(1);
        internalLyricLoading.set(true);
    } else {
        lyricFrom.set(2);
        externalLyricLoading.set(true);
        m_expectExternalLyric = true;
    }
}

void PlayUtil::applyInfo(const QJsonObject &info, bool *mustReadTags)
{
    // The information file can exist without tags, for example when just an address or a cover was
    // stored. The file name then stands in for the title until the tags are read.
    if (!info.contains(QStringLiteral("songTitle"))) {
        songTitle.set(m_currentSong.songName);
        songArtist.set(UnknownArtist);
        applyNeverSeenLyricState();
        // Set whatever the source is, since reading the tags will also bring the embedded lyric.
        internalLyricLoading.set(true);
        *mustReadTags = true;
        return;
    }
    const QString title = text(info, "songTitle");
    const QString artist = text(info, "songArtist");
    songTitle.set(title.isEmpty() ? m_currentSong.songName : title);
    songArtist.set(artist.isEmpty() ? UnknownArtist : artist);

    // A stored choice of 0 (written when the user went back to the global source) follows it too.
    const qint64 ownSource = info.value(QStringLiteral("lyricFrom")).toInteger(0);
    lyricCustomFrom.set(ownSource);
    qint64 source = ownSource == 0 ? lyricDefaultFrom() : ownSource;
    if (source == AutoLyricSource) {
        // Known tags decide at once; tags still to be read decide when they are (readLyric).
        const QJsonValue stored = info.value(QStringLiteral("lyric"));
        // Example: with the global source at 3 and no choice of the song's own, a stored empty
        // lyric gives 2, the LRC. A stored text gives 1, and so does a missing field, until the
        // tags have been read.
        source = stored.isString() && stored.toString().isEmpty() ? 2 : 1;
    }
    lyricFrom.set(source);
    if (lyricFrom() != 1) {
        const QJsonValue found = info.value(QStringLiteral("havaExternalLyric"));
        // A missing field means the search has not been settled, so an LRC is still expected. A
        // stored false alone spares the search.
        m_expectExternalLyric = !found.isBool() || found.toBool();
        if (m_expectExternalLyric)
            externalLyricLoading.set(true);
        else
            externalLyric.set(QString());
    }
    // Title known but lyric not: the tags are read again, and until then the texts of the song
    // before are cleared.
    if (!info.contains(QStringLiteral("lyric"))) {
        internalLyric.set(QString());
        internalLyricTranslate.set(QString());
        internalLyricLoading.set(true);
        *mustReadTags = true;
        return;
    }
    applyStoredLyric(info);
}

QCoro::Task<> PlayUtil::applyCover(QString songId, QJsonObject info)
{
    if (info.contains(QStringLiteral("songImg")) && text(info, "songImg").isEmpty()) {
        songImg.set(QString()); // the drive knows no cover for this song
        co_return;
    }
    // The stored cover is shown only while its picture is still in the cache. Once evicted, it is
    // fetched again below.
    if (info.contains(QStringLiteral("songImg")) && m_imgCache->getFileFromCache(songId)) {
        songImg.set(text(info, "songImg"));
        co_return;
    }
    // Cleared before the wait, so the picture of the song before does not stand beside the new
    // title. applyEmbeddedCover() also relies on an empty songImg to know that no cover is shown.
    songImg.set(QString());
    auto fetching = getSongImgUrlAndSave(songId);
    co_await std::move(fetching);
}

QCoro::Task<std::optional<QString>> PlayUtil::requestDownloadAddress(QString songId, bool quiet)
{
    try {
        const QVariantMap extra = quiet ? QVariantMap{{QStringLiteral("ownErrorMessage"), true}} : QVariantMap();
        auto request = driveFileRequest(QStringLiteral("/adrive/v1.0/openFile/getDownloadUrl"), songId,
                                        RequestBody::json(QStringLiteral("expire_sec"), 1800),
                                        DriveFiles::driveOptions(extra));
        const QJsonObject reply = co_await std::move(request);
        s_log.fine(loggable(reply));
        const QString url = text(reply, "url");
        if (url.isEmpty())
            s_log.warning(QStringLiteral("getDownloadUrl 的回复没有 url"));
        co_return url;
    } catch (const std::exception &error) {
        s_log.fine(QStringLiteral("调用者发现异常：") + QString::fromUtf8(error.what()));
    }
    co_return std::nullopt;
}

// `song` must stay alive until the task ends: play() passes a local of its own coroutine and
// awaits the result. The serial is checked after both waits, as a newer load may start during the
// request or during the save.
QCoro::Task<bool> PlayUtil::openDownloadAddress(Song *song, quint64 load)
{
    const QPointer<PlayUtil> self(this);
    const QString songId = song->songId;
    auto request = requestDownloadAddress(songId);
    const std::optional<QString> address = co_await std::move(request);
    if (!self || !isCurrentLoad(load))
        co_return false;
    const QString url = address.value_or(QString());
    if (url.isEmpty()) {
        // A failed request has shown its message; a reply without an address has not.
        if (address)
            ToastUtil::showErrorMessage(QStringLiteral("歌曲加载失败"));
        // Leaves the player stopped and the load marked as failed, so the controls do not keep
        // showing a song that is buffering or playing.
        isBuffering.set(false);
        loadFailed.set(true);
        if (m_player)
            m_player->stop();
        isPlaying.set(false);
        co_return false;
    }
    song->songUrl = url;
    // Opened before the address is saved, so playback does not wait for the file to be written.
    openMedia(url);
    auto saving = SongInfoFile::update(songId, addressInfo(url, nowInSeconds()));
    co_await std::move(saving);
    co_return self && isCurrentLoad(load);
}

// Example: a break at 60000 ms sets m_resumeAtMs to 60000 and starts attempt 1. If the reopened
// stream breaks at 0, the position stays 60000 and attempt 2 starts. A fourth break finds the
// count at 3 and ends in showLoadFailure().
void PlayUtil::onStreamBroken(qint64 positionMs)
{
    // Attempts in a row resume where the first break happened: a reopened stream that fails
    // again reports the start it was reopened at.
    if (m_streamRecoveries == 0)
        m_resumeAtMs = positionMs;
    if (m_streamRecoveries >= MaxStreamRecoveries) {
        s_log.warning(QStringLiteral("歌曲流多次中断，停止重试"));
        showLoadFailure();
        return;
    }
    ++m_streamRecoveries;
    s_log.fine(QStringLiteral("歌曲流中断于 %1 ms，第 %2 次重新获取链接").arg(m_resumeAtMs).arg(m_streamRecoveries));
    recoverStream(m_loadSerial, m_streamRecoveries);
}

QCoro::Task<> PlayUtil::recoverStream(quint64 load, int attempt)
{
    const QPointer<PlayUtil> self(this);
    isBuffering.set(true);
    // The pause grows with the attempts: none before the first, 1000 ms before the second, 2000 ms
    // before the third. The song may change meanwhile, hence the check after it.
    if (attempt > 1) {
        // A server that just failed gets a moment before it is asked again.
        auto pause = QCoro::sleepFor(std::chrono::milliseconds(RecoveryPauseMs * (attempt - 1)));
        co_await std::move(pause);
        if (!self || !isCurrentLoad(load))
            co_return;
    }
    const QString songId = m_currentSong.songId;
    auto request = requestDownloadAddress(songId);
    const std::optional<QString> address = co_await std::move(request);
    if (!self || !isCurrentLoad(load))
        co_return;
    const QString url = address.value_or(QString());
    if (url.isEmpty()) {
        // No address counts as another break at the same position, so failed requests use up the
        // same limit as broken streams and the retries come to an end.
        onStreamBroken(m_resumeAtMs);
        co_return;
    }
    m_currentSong.songUrl = url;
    // Read before the media is reopened, so a song the user had paused stays paused after the
    // recovery.
    const bool playing = isPlaying();
    openMedia(url);
    if (m_resumeAtMs > 0) {
        // openMedia() arms the restore of the stored position again when this is the held load. It
        // is disarmed here, or that older position would compete with the one where the stream
        // broke.
        m_restoreProgressPending = false;
        seek(m_resumeAtMs);
    }
    if (playing && m_player)
        m_player->play();
    SongInfoFile::update(songId, addressInfo(url, nowInSeconds()));
}

QCoro::Task<> PlayUtil::cacheAndReadTags(Song song, bool readTags)
{
    const QPointer<PlayUtil> self(this);
    // A song played again while it downloads is stored once; its tags come with that download.
    if (m_songsCaching.contains(song.songId))
        co_return;
    // Entered before the first wait, so a second call for the same song sees it and leaves.
    m_songsCaching.insert(song.songId);
    const QUrl url(song.songUrl.value_or(QString()));
    // The watch is set up before the download starts, so title and artist can appear before the
    // whole file has arrived.
    if (readTags)
        m_streamedTags->watch(song.songId, url, song.fileExtension);
    QString file;
    try {
        auto download = m_songCache->downloadFile(url, song.songId);
        file = co_await std::move(download);
    } catch (const std::exception &error) {
        s_log.fine(QStringLiteral("异常：") + QString::fromUtf8(error.what()));
    }
    if (!self)
        co_return;
    // Reached after success and after failure alike. An id left in the set would keep the song
    // from being cached on later plays.
    m_songsCaching.remove(song.songId);
    if (file.isEmpty())
        co_return;
    m_songCache->recordPlay(song.songId);
    if (readTags)
        readSongInfo(song, file);
}

void PlayUtil::showStreamedTags(const QString &songId, const AudioTags &tags)
{
    // The user may have moved on while the song was downloading; its tags must not overwrite those
    // of the song now loaded.
    if (songId != currentSongId())
        return;
    s_log.fine(QStringLiteral("下载途中读到标签：") + tags.describe());
    // An empty tag leaves the present text, which may be the file name or the placeholder for an
    // unknown artist.
    if (!tags.title.isEmpty())
        songTitle.set(tags.title);
    if (!tags.artistText().isEmpty())
        songArtist.set(tags.artistText());
    applyEmbeddedCover(songId, tags.coverArt, tags.coverMimeType);
}

// Called from showStreamedTags() and again from readSongInfo() once the file is complete.
// m_embeddedCoverSongId turns the second call away while the first is still storing, and a cover
// already shown keeps its place.
QCoro::Task<> PlayUtil::applyEmbeddedCover(QString songId, QByteArray picture, QString mimeType)
{
    if (picture.isEmpty() || songId != currentSongId() || !songImg().isEmpty() || m_embeddedCoverSongId == songId)
        co_return;
    const QPointer<PlayUtil> self(this);
    m_embeddedCoverSongId = songId;
    QString path;
    try {
        // "image/png" gives png; other types, an empty one included, give jpg.
        const QString suffix = mimeType.endsWith(QLatin1String("png")) ? QStringLiteral("png") : QStringLiteral("jpg");
        auto storing = m_imgCache->storeData(picture, songId, suffix);
        path = co_await std::move(storing);
    } catch (const std::exception &error) {
        s_log.fine(QStringLiteral("异常：") + QString::fromUtf8(error.what()));
    }
    if (!self)
        co_return;
    m_embeddedCoverSongId.clear();
    if (path.isEmpty())
        co_return;
    auto saving = SongInfoFile::update(songId, RequestBody::json(QStringLiteral("songImg"), path));
    co_await std::move(saving);
    // The path is remembered for the song in any case, but shown only if that song is still the
    // loaded one after the two waits.
    if (self && songId == currentSongId())
        songImg.set(path);
}

QCoro::Task<> PlayUtil::readSongInfo(Song song, QString file)
{
    const QPointer<PlayUtil> self(this);
    auto reading = TagReader::readTagsAsync(file);
    const std::optional<AudioTags> tags = co_await std::move(reading);
    if (!self)
        co_return;
    // Nothing is stored here, so the fields that made applyInfo() ask for the tags stay missing
    // and the next play tries again.
    if (!tags) {
        s_log.warning(QStringLiteral("无法读取歌曲标签：") + song.songName);
        co_return;
    }
    s_log.fine(tags->describe());
    s_log.fine(tags->title);
    // Decides only what is shown. Sort key, remembered texts and information file belong to the
    // song itself and are updated even when another one is loaded by now.
    const bool stillLoaded = song.songId == currentSongId();
    if (stillLoaded && !tags->title.isEmpty())
        songTitle.set(tags->title);
    const QString artist = tags->artistText();
    if (stillLoaded && !artist.isEmpty())
        songArtist.set(artist);
    applyEmbeddedCover(song.songId, tags->coverArt, tags->coverMimeType);
    m_sound->loudness()->tagsRead(song.songId, *tags, file);
    // Rows show the title and artist from now on, and the name order sorts the song by its title.
    SongTagTexts::instance().remember(song.songId, tags->title, artist);
    if (const QString db = DbUtil::getDbFilePath(); !db.isEmpty() && !tags->title.isEmpty())
        SongSortKey::forgetInBackground(db, song.songId);
    auto lyricReading = readLyric(&song, file);
    // Has to finish before tagInfo() is built, because readLyric() gets this local `song` to fill
    // and tagInfo() takes the lyric texts from it.
    co_await std::move(lyricReading);
    if (!self)
        co_return;
    SongInfoFile::update(song.songId, tagInfo(tags->title, artist, song));
}

// A failed request leaves as an exception for the caller to handle; the quiet options keep the
// request from showing a message of its own.
QCoro::Task<QVariantMap> PlayUtil::getSongFileDetail(QString songId)
{
    auto request = driveFileRequest(QStringLiteral("/adrive/v1.0/openFile/get"), songId, QJsonObject(),
                                    quietDriveOptions());
    const QJsonObject reply = co_await std::move(request);
    s_log.fine(loggable(reply));
    co_return detailOf(reply);
}

QCoro::Task<> PlayUtil::getSongImgUrlAndSave(QString songId)
{
    const QPointer<PlayUtil> self(this);
    try {
        auto asking = getSongFileDetail(songId);
        const QVariantMap detail = co_await std::move(asking);
        if (!self)
            co_return;
        QDir().mkpath(SongInfoFile::folder());
        const QString address = detail.value(QStringLiteral("songImg")).toString();
        QString cover;
        // Without an address nothing is downloaded and `cover` stays empty, which is then stored
        // as the answer that the drive has no cover.
        if (!address.isEmpty()) {
            auto download = m_imgCache->downloadFile(QUrl(address), songId);
            cover = co_await std::move(download);
        }
        auto saving = SongInfoFile::update(songId, coverInfo(cover, detail));
        co_await std::move(saving);
        // The picture is cached and stored under its own song id whatever is loaded now; the
        // observable changes only for the loaded song.
        if (self && songId == currentSongId())
            songImg.set(cover);
    } catch (const std::exception &error) {
        s_log.fine(QStringLiteral("异常：") + QString::fromUtf8(error.what()));
        // A song deleted while its cover was asked for is in the recycle bin: nothing to report.
        if (!self || m_deletedSongIds.contains(songId))
            co_return;
        if (const auto *dio = dynamic_cast<const DioException *>(&error))
            ToastUtil::showErrorMessage(DioInterceptors::errorMessage(*dio));
        ToastUtil::showErrorMessage(QStringLiteral("获取歌曲信息出错"));
    }
}

QCoro::Task<> PlayUtil::judgeIsFavoriteOfCurrentSong()
{
    const QString songId = currentSongId();
    if (songId.isEmpty())
        co_return;
    try {
        const std::optional<Collection> favourite = CollectionDbOperator::getFavoriteCollectionFromDb();
        // Without a favourites collection, or with one that has no id, the song counts as no
        // favourite and membership is not looked up.
        const bool member = favourite && favourite->id
            && SongCollectionDbOperator::judgeSongIsFavorite(songId, *favourite->id);
        if (songId == currentSongId())
            isFavorite.set(member);
    } catch (const std::exception &error) {
        s_log.fine(QStringLiteral("调用者发现异常：") + QString::fromUtf8(error.what()));
    }
}
