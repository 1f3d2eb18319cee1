/*
 * Keeps the play queue, the place in it and the state that pages observe, and ties them to the
 * player and the settings store. Moves such as playEntry() and startNewQueue() load a song with
 * play() and then record the queue or index through two setters, which store the value and emit
 * playListChanged. The player's signals come back to handlers that update the observables, store
 * progress, move on at a song's end or deal with a failed load. Loads are told apart by
 * m_loadSerial, so that a late report about an earlier song is not taken for the current one.
 */
#include "utils/play_util.h"

#include "platform/cache_budget.h"
#include "platform/console.h"
#include "platform/download_cache.h"
#include "platform/logger.h"
#include "platform/paths.h"
#include "models/record_fields.h"
#include "platform/settings.h"
#include "service/play_service.h"
#include "utils/common_util.h"
#include "utils/dio/dio_hooks.h"
#include "utils/play/next_song_handover.h"
#include "utils/play/sleep_timer.h"
#include "utils/play/song_info_file.h"
#include "utils/play/song_prefetcher.h"
#include "utils/play/sound_state.h"
#include "utils/play/streamed_tags.h"
#include "utils/toast_util.h"

#include <QJsonArray>

#include <algorithm>
#include <random>

namespace {
const Logger s_log("PlayUtil");

QJsonArray toArray(const QList<PlayUtil::Entry> &entries)
{
    QJsonArray array;
    for (const PlayUtil::Entry &entry : entries)
        array.append(entry);
    return array;
}

QList<PlayUtil::Entry> fromArray(const QJsonArray &array)
{
    QList<PlayUtil::Entry> entries;
    // Values that are not objects are skipped, so damaged stored data shortens the queue instead
    // of adding empty entries.
    for (const QJsonValue &value : array) {
        if (value.isObject())
            entries.append(value.toObject());
    }
    return entries;
}

// Holds an entry's place in the unshuffled order. It is written just before a shuffle and stored
// with the entry, so closeShuffleMode() can restore the order even after a restart.
const QString IndexKey = QStringLiteral("index");
} // namespace

PlayUtil::PlayUtil(PlayService *player, QObject *parent)
    : Controller(parent)
    , m_player(player)
    , m_nextSong(new NextSongHandover(this, player))
    , m_sound(new SoundState(this, player))
{
}

PlayUtil::~PlayUtil() = default;

void PlayUtil::onInit()
{
    m_cacheDirectoryPath = Paths::cacheDir();
    m_songCache = new DownloadCache(QStringLiteral("libCachedSongData"), DownloadCache::DefaultStalePeriod,
                                    DownloadCache::UnlimitedEntries, this);
    m_imgCache = new DownloadCache(QStringLiteral("libCachedImgData"), DownloadCache::DefaultStalePeriod,
                                   DownloadCache::UnlimitedEntries, this);
    m_externalLyricCache = new DownloadCache(QStringLiteral("libCachedExternalLyricData"),
                                             DownloadCache::DefaultStalePeriod, DownloadCache::UnlimitedEntries, this);
    m_cacheBudget = new CacheBudget(m_songCache,
                                    {m_songCache->directory(), m_imgCache->directory(), SongInfoFile::folder(),
                                     m_externalLyricCache->directory()},
                                    Settings::cacheCapBytes.get(), this);
    m_cacheBudget->addKeepSource([this] { return songsKeptForQueue(); });
    m_cacheBudget->enforce();
    // Made before the stored queue is read, so that its connections exist when
    // initCurrentSongFromStorage() emits playListChanged.
    m_prefetcher = new SongPrefetcher(this, m_songCache);
    m_streamedTags = new StreamedTags(m_songCache, this);
    connect(m_streamedTags, &StreamedTags::tagsRead, this, &PlayUtil::showStreamedTags);
    initCurrentSongFromStorage();
    initLyricUI();
    subscribeToPlayer();
    m_sound->restore();
    // The hook is kept outside this object and may be called after it is gone; the QPointer then
    // turns the call into nothing.
    DioHooks::setResetPlayer([self = QPointer(this)] {
        if (self)
            self->resetPlayer();
    });
}

void PlayUtil::onReady()
{
    s_log.fine(QStringLiteral("PlayUtil-onReady"));
}

void PlayUtil::subscribeToPlayer()
{
    if (!m_player)
        return;
    connect(m_player, &PlayService::durationChanged, this, &PlayUtil::onDuration);
    connect(m_player, &PlayService::positionChanged, this, &PlayUtil::onPosition);
    connect(m_player, &PlayService::bufferedChanged, this, [this](qint64 ms) { bufferedPosition.set(ms); });
    connect(m_player, &PlayService::bufferingChanged, this, &PlayUtil::onBuffering);
    connect(m_player, &PlayService::completed, this, &PlayUtil::onCompleted);
    connect(m_player, &PlayService::endedEarly, this, &PlayUtil::onStreamBroken);
    connect(m_player, &PlayService::loadFailed, this, &PlayUtil::onMediaLoadFailed);
}

// Nothing in here awaits, so the queue, index and mode are in place before onInit() goes on to its
// next step.
QCoro::Task<> PlayUtil::initCurrentSongFromStorage()
{
    isPlaying.set(false);
    if (const auto list = Settings::currentPlayList.value())
        m_currentPlayList = fromArray(*list);
    if (const auto index = Settings::currentOfPlayListIndex.value())
        m_currentPlayIndex = int(*index);
    if (const auto mode = Settings::playMode.value())
        playMode.set(*mode);
    m_restorePositionMs = Settings::playProgress.value().value_or(0);
    if (const auto storedVolume = Settings::volume.value()) {
        volume.set(*storedVolume);
        if (m_player)
            m_player->setVolume(*storedVolume);
    }
    Q_EMIT playListChanged();
    initHotKeyFromStorage();
    // The stored index is used only if it fits the list just read: -1, or 7 with five entries,
    // loads nothing.
    if (!m_currentPlayList.isEmpty() && m_currentPlayIndex >= 0 && m_currentPlayIndex < m_currentPlayList.size())
        playHeld(songOfEntry(m_currentPlayList.at(m_currentPlayIndex)));
    co_return;
}

void PlayUtil::playHeld(const Song &song)
{
    // Marked before the load starts: a load that finds everything at hand runs to its end
    // without suspending, and would start playing before a mark set after it.
    m_heldLoad = m_loadSerial + 1;
    play(song);
}

// A restored position is sought when the first duration arrives, not when the load begins.
// Clearing the flag makes that happen once and lets onPosition() store progress again.
void PlayUtil::onDuration(qint64 ms)
{
    duration.set(ms);
    durationText.set(CommonUtil::durationText(ms));
    if (!m_restoreProgressPending)
        return;
    m_restoreProgressPending = false;
    if (m_restorePositionMs > 0)
        seek(m_restorePositionMs);
}

// A report of 0 updates the observable but is not stored, so a player that falls back to 0 leaves
// the last stored position in place.
void PlayUtil::onPosition(qint64 ms)
{
    position.set(ms);
    // A recovered stream that plays on well past its break has healed.
    if (m_streamRecoveries > 0 && ms > m_resumeAtMs + RecoveredAfterMs)
        m_streamRecoveries = 0;
    // Until the loaded song's media is open the player still reports the song before it, and
    // until a restore has sought, the start of the song: neither is the song's stored position.
    if (ms != 0 && m_openedLoad == m_loadSerial && !m_restoreProgressPending)
        Settings::playProgress.set(ms);
}

void PlayUtil::onBuffering(bool buffering)
{
    isBuffering.set(buffering);
    Console::print(QStringLiteral("isBuffering:") + (buffering ? QStringLiteral("true") : QStringLiteral("false")));
}

void PlayUtil::onCompleted()
{
    // Asked before the play mode is looked at, so a sleep timer that ends listening here also
    // stops a repeated song.
    if (m_sound->sleepTimer()->endListeningAtSongEnd())
        return;
    if (playMode() == 2) {
        seek(0);
        return;
    }
    if (m_currentPlayList.isEmpty())
        return;
    // True on the last entry: index 4 of 5 gives 5 < 6 and wraps to the first, while index 3 gives
    // 5 < 5 and goes on to nextSong(). A queue of one song starts over.
    if (m_currentPlayList.size() < m_currentPlayIndex + 2) {
        play(songOfEntry(m_currentPlayList.first()));
        setCurrentPlayIndexOfPlayList(0);
        return;
    }
    nextSong();
}

void PlayUtil::onMediaLoadFailed(const QString &reason)
{
    s_log.fine(QStringLiteral("调用者发现异常：") + reason);
    // The player still holds an earlier load's media until the current load opens its own: that
    // media failing says nothing about the current load.
    if (m_openedLoad != m_loadSerial)
        return;
    // A refused or broken download address is asked for anew; a local file has no second source.
    if (m_openedStream) {
        onStreamBroken(m_player ? m_player->position() : 0);
        return;
    }
    showLoadFailure();
}

void PlayUtil::showLoadFailure()
{
    // The load ends like one without an address, and stays on this song.
    if (m_player)
        m_player->stop();
    isBuffering.set(false);
    // playOrPause() tests this flag: the next press of play loads the song again instead of
    // resuming the stopped player.
    loadFailed.set(true);
    isPlaying.set(false);
    ToastUtil::showErrorMessage(QStringLiteral("歌曲加载失败"));
}

QList<Song> PlayUtil::nextSongsOfQueue() const
{
    // The queue is in play order in every mode (shuffling reorders it), so the next songs are
    // the following entries, wrapping round; with repeat-one they are where next goes.
    QList<Song> next;
    // The bound step < size keeps the current entry out of the result: five entries at index 4
    // give entries 0 and 1, two entries give one song, a single entry gives none. The modulo also
    // keeps the access in range for a listener that runs when replaceQueue() has set the new index
    // but not yet the new list.
    const qsizetype size = m_currentPlayList.size();
    for (int step = 1; step <= 2 && step < size && m_currentPlayIndex >= 0; ++step)
        next << songOfEntry(m_currentPlayList.at((m_currentPlayIndex + step) % size));
    return next;
}

// Covers the songs that SongPrefetcher fetches ahead, plus the current one. Both take them from
// nextSongsOfQueue(), so a change to how far that looks reaches the prefetcher and the cache
// budget together.
QSet<QString> PlayUtil::songsKeptForQueue() const
{
    QSet<QString> kept;
    if (!currentSongId().isEmpty())
        kept.insert(currentSongId());
    for (const Song &song : nextSongsOfQueue())
        kept.insert(song.songId);
    return kept;
}

// The index must lie within the queue, since at() does not recover from a bad one; nextSong() and
// previousSong() bring theirs into range first.
void PlayUtil::playEntry(int index)
{
    play(songOfEntry(m_currentPlayList.at(index)));
    setCurrentPlayIndexOfPlayList(index);
}

QCoro::Task<> PlayUtil::nextSong()
{
    if (currentSongId().isEmpty() || m_currentPlayList.isEmpty()) {
        ToastUtil::showErrorMessage(QStringLiteral("暂无歌曲可以播放"));
        co_return;
    }
    // Repeat-one is not looked at here. Only onCompleted() repeats, so a press of next moves on in
    // every mode.
    playEntry(m_currentPlayList.size() < m_currentPlayIndex + 2 ? 0 : m_currentPlayIndex + 1);
}

QCoro::Task<> PlayUtil::previousSong()
{
    if (currentSongId().isEmpty() || m_currentPlayList.isEmpty()) {
        ToastUtil::showErrorMessage(QStringLiteral("暂无歌曲可以播放"));
        co_return;
    }
    const int target = m_currentPlayIndex - 1;
    // From index 0 the target is -1 and becomes the last entry, as does a target beyond the end of
    // the list.
    playEntry(target < 0 || target >= m_currentPlayList.size() ? int(m_currentPlayList.size()) - 1 : target);
}

QCoro::Task<> PlayUtil::playOrPause()
{
    if (isPlaying()) {
        s_log.fine(QStringLiteral("【点击了暂停】"));
        isPlaying.set(false);
        // Notes which load the pause was pressed in; resuming puts it back to 0.
        m_pausedLoad = m_loadSerial;
        if (m_player)
            m_player->pause();
        co_return;
    }
    s_log.fine(QStringLiteral("【点击了播放】"));
    if (currentSongId().isEmpty()) {
        ToastUtil::showErrorMessage(QStringLiteral("无正在播放的歌曲"));
    } else if (loadFailed()) {
        play(m_currentSong);
    } else {
        isPlaying.set(true);
        m_pausedLoad = 0;
        if (m_player)
            m_player->play();
    }
}

// It finishes without suspending, so onDuration() and onCompleted() can drop the returned task.
QCoro::Task<> PlayUtil::seek(qint64 positionMs)
{
    if (m_player)
        m_player->seek(positionMs);
    co_return;
}

void PlayUtil::changeVolume(double value)
{
    if (m_player)
        m_player->setVolume(value);
    volume.set(value);
    Settings::volume.set(value);
}

// Each viewer has one wish, and the smallest wins: with 200 and 50 asked for, the player gets 50,
// and 200 again once the second viewer withdraws with 0 or is destroyed. With no wishes left the
// player gets 0. The destroyed connection is made only for a viewer not yet in the map, so
// repeated calls do not stack it; withdrawing removes all connections from that viewer's destroyed
// signal to this object.
void PlayUtil::askPositionPace(const QObject *viewer, int ms)
{
    if (ms > 0 && !m_positionPaces.contains(viewer))
        connect(viewer, &QObject::destroyed, this, [this, viewer] { askPositionPace(viewer, 0); });
    if (ms > 0)
        m_positionPaces.insert(viewer, ms);
    else if (m_positionPaces.remove(viewer))
        disconnect(viewer, &QObject::destroyed, this, nullptr);
    const auto finest = std::min_element(m_positionPaces.cbegin(), m_positionPaces.cend());
    if (m_player)
        m_player->setPositionPace(finest == m_positionPaces.cend() ? 0 : *finest);
}

void PlayUtil::cyclePlayMode()
{
    // The modes run 1, 2, 3 and back to 1. Leaving shuffle (3) falls under default, which also
    // brings an unknown stored value back to 1.
    switch (playMode()) {
    case 1:
        playMode.set(2);
        Settings::playMode.set(2);
        break;
    case 2:
        playMode.set(3);
        Settings::playMode.set(3);
        openShuffleMode();
        break;
    default:
        playMode.set(1);
        Settings::playMode.set(1);
        closeShuffleMode();
        break;
    }
}

// A Fisher-Yates shuffle: each step swaps the last open place with a random one up to and
// including itself, so an entry may stay where it is. Three entries have 3 × 2 = 6 equally likely
// outcomes. Leaving i out of the range would make some orders impossible.
void PlayUtil::shuffle(QList<Entry> &entries)
{
    static std::mt19937 generator{std::random_device{}()};
    for (qsizetype i = entries.size() - 1; i > 0; --i) {
        std::uniform_int_distribution<qsizetype> pick(0, i);
        entries.swapItemsAt(i, pick(generator));
    }
}

// Run after the queue was reordered, to point the index at the song that is playing. If the song
// is queued twice the first copy is taken; if it is not found the index stays. The member is set
// before setCurrentPlayList() emits, so listeners see an index that matches the new order.
void PlayUtil::locateCurrentSong()
{
    for (int i = 0; i < m_currentPlayList.size(); ++i) {
        if (m_currentPlayList.at(i).value(QStringLiteral("songId")).toString() == currentSongId()) {
            m_currentPlayIndex = i;
            break;
        }
    }
    setCurrentPlayList(m_currentPlayList);
    setCurrentPlayIndexOfPlayList(m_currentPlayIndex);
}

void PlayUtil::openShuffleMode()
{
    // Numbers left from an earlier shuffle are overwritten, so the order restored later is the one
    // in use at this moment.
    for (int i = 0; i < m_currentPlayList.size(); ++i)
        m_currentPlayList[i].insert(IndexKey, i);
    shuffle(m_currentPlayList);
    locateCurrentSong();
}

void PlayUtil::closeShuffleMode()
{
    // Entries queued while shuffled carry no index; they keep their place after the numbered ones.
    std::stable_sort(m_currentPlayList.begin(), m_currentPlayList.end(), [](const Entry &a, const Entry &b) {
        const qint64 left = a.value(IndexKey).toInteger(std::numeric_limits<qint64>::max());
        const qint64 right = b.value(IndexKey).toInteger(std::numeric_limits<qint64>::max());
        return left < right;
    });
    locateCurrentSong();
}

void PlayUtil::setCurrentPlayList(const QList<Entry> &list)
{
    Settings::currentPlayList.set(toArray(list));
    m_currentPlayList = list;
    Q_EMIT playListChanged();
}

// Emits although the list itself is unchanged, because the next songs depend on the index as well.
// Callers that change both emit twice, which SongPrefetcher folds into one look through its
// zero-interval timer.
void PlayUtil::setCurrentPlayIndexOfPlayList(int index)
{
    Settings::currentOfPlayListIndex.set(qint64(index));
    m_currentPlayIndex = index;
    Q_EMIT playListChanged();
}

void PlayUtil::resetPlayer()
{
    showEmptyPlayer();
    Settings::currentPlayList.remove();
    Settings::currentOfPlayListIndex.remove();
    // With -1 there is no current entry, and nextSongsOfQueue() returns nothing. The signal
    // follows only after the list is cleared too, so listeners find an empty queue.
    m_currentPlayIndex = -1;
    m_currentPlayList.clear();
    Q_EMIT playListChanged();
    Settings::driveId.remove();
    Settings::musicLibraryFileId.remove();
    Settings::userDataFileId.remove();
    Settings::isAliYunLogin.set(false);
}

void PlayUtil::startNewQueue(QList<Entry> entries, int chosen)
{
    if (chosen < 0 || chosen >= entries.size())
        return;
    // This comes before replaceQueue() because entries is moved away there, and a shuffle would
    // change the place that chosen refers to.
    play(songOfEntry(entries.at(chosen)));
    replaceQueue(std::move(entries), chosen);
}

void PlayUtil::replaceQueue(QList<Entry> entries, int chosen)
{
    if (chosen < 0 || chosen >= entries.size())
        return;
    if (playMode() == 3) {
        for (int i = 0; i < entries.size(); ++i)
            entries[i].insert(IndexKey, i);
        shuffle(entries);
        // The search compares with a copy because chosen changes inside the loop. With chosen 2
        // and a shuffled order of 2, 0, 3, 1, the match at i = 0 sets chosen to 0; comparing with
        // chosen itself would then match the entry numbered 0 at i = 1 and select the wrong song.
        const int original = chosen;
        for (int i = 0; i < entries.size(); ++i) {
            if (entries.at(i).value(IndexKey).toInteger() == original)
                chosen = i;
        }
    }
    setCurrentPlayIndexOfPlayList(chosen);
    setCurrentPlayList(entries);
}

void PlayUtil::playAfterCurrent(Entry entry)
{
    play(songOfEntry(entry));
    // The new entry goes right behind the current one: index 4 of 5 gives 5, which appends, and an
    // empty queue gives 0.
    const int at = m_currentPlayList.isEmpty() ? 0 : std::min(m_currentPlayIndex + 1, int(m_currentPlayList.size()));
    entry.insert(IndexKey, at);
    QList<Entry> list = m_currentPlayList;
    list.insert(at, entry);
    setCurrentPlayIndexOfPlayList(at);
    setCurrentPlayList(list);
}

// Neither the playing song nor the index changes. Each call inserts directly behind the current
// entry, so the latest comes first: with the current song at 2, A goes to 3, and B queued after it
// takes 3 and moves A to 4. The clamp turns an index of -1 into place 0.
void PlayUtil::queueNext(Entry entry)
{
    QList<Entry> list = m_currentPlayList;
    list.insert(std::clamp(m_currentPlayIndex + 1, 0, int(list.size())), entry);
    setCurrentPlayList(list);
}

Song PlayUtil::songOfEntry(const Entry &entry)
{
    try {
        return Song::fromJson(entry);
    } catch (const RecordError &error) {
        // A damaged stored queue still plays what it can: the id is all a load needs.
        s_log.warning(QStringLiteral("播放队列中的歌曲信息不完整：") + QString::fromUtf8(error.what()));
        Song song;
        song.songId = entry.value(QStringLiteral("songId")).toString();
        return song;
    }
}
