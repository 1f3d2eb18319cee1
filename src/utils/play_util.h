#pragma once

#include "common/lyric_model.h"
#include "common/my_lyric_ui.h"
#include "framework/controller.h"
#include "framework/observable.h"
#include "models/song.h"
#include "platform/audio_tags.h"
#include "platform/hot_key.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QVariantMap>

class CacheBudget;
class DownloadCache;
class NextSongHandover;
class PlayService;
class SongPrefetcher;
class SoundState;
class StreamedTags;

// The one long-lived playback controller: the play queue and play modes, loading a song with its
// caches, and every observable value the play bar and the detail page render. It drives the media
// player of PlayService and persists queue, index, mode, volume and position.
class PlayUtil : public framework::Controller
{
    Q_OBJECT
public:
    using Entry = QJsonObject; // a play-list entry: songId, songName, fileSize, fileExtension, createTime, index
    // The global lyric source beside 1 (embedded) and 2 (the LRC beside the song): the embedded
    // lyric when the song file has one, else the LRC.
    static constexpr qint64 AutoLyricSource = 3;

    explicit PlayUtil(PlayService *player, QObject *parent = nullptr);
    ~PlayUtil() override;

    template<typename T>
    using Value = framework::Observable<T>;

    // The loaded song and how it shows.
    Value<QString> currentSongId{QString()};
    Value<QString> songTitle{DefaultTitle};
    Value<QString> songName;
    Value<QString> durationText;
    Value<QString> songImg;
    Value<QString> songArtist{UnknownArtist};
    Value<qint64> fileSize{0};
    Value<QString> fileExtension;
    Value<QString> createTime;
    Value<bool> isFavorite{false};
    // Playback.
    Value<bool> isPlaying{false};
    Value<bool> loadFailed{false};
    Value<bool> isBuffering{false};
    Value<qint64> duration{0};          // milliseconds
    Value<qint64> playMode{1};          // 1 list repeat, 2 repeat one, 3 shuffle
    Value<bool> isDragging{false};
    Value<qint64> dragPosition{0};
    Value<qint64> position{0};
    Value<qint64> bufferedPosition{0};
    Value<double> volume{100.0};
    // The lyric state a load sets.
    Value<qint64> lyricDefaultFrom{AutoLyricSource};
    Value<qint64> lyricCustomFrom{0};
    Value<qint64> lyricFrom{1};
    Value<bool> internalLyricLoading{false};
    Value<bool> externalLyricLoading{false};
    Value<QString> internalLyric;
    Value<QString> internalLyricTranslate;
    Value<QString> externalLyric;
    Value<QString> externalLyricTranslate;
    // What the lyric view shows and how.
    Value<LyricModelPtr> lyricModel{LyricModel::build(QString(), QString())};
    Value<qint64> lyricAlign{1};        // 1 left, 2 centre, 3 right
    Value<double> lyricSize{15.0};
    Value<qint64> lyricFontWeight{1};   // 1 normal, 2 bold
    Value<MyLyricUi> lyricUi;
    // The global hot keys (play_util_hotkey.cpp).
    Value<HotKey> previousSongHotKey;
    Value<HotKey> playHotKey;
    Value<HotKey> nextSongHotKey;
    // The desktop lyric window's key; its owner answers desktopLyricKeyPressed().
    Value<HotKey> desktopLyricHotKey;

    static inline const QString DefaultTitle = QStringLiteral("Lumora音乐");
    static inline const QString UnknownArtist = QStringLiteral("未知");

    // Plain state.
    int currentPlayIndex() const { return m_currentPlayIndex; }
    const QList<Entry> &currentPlayList() const { return m_currentPlayList; }
    const Song &currentSong() const { return m_currentSong; }
    bool restoreProgressPending() const { return m_restoreProgressPending; }
    const QString &cacheDirectoryPath() const { return m_cacheDirectoryPath; }
    DownloadCache *songCacheManager() const { return m_songCache; }
    DownloadCache *imgCacheManager() const { return m_imgCache; }
    DownloadCache *externalLyricCacheManager() const { return m_externalLyricCache; }
    CacheBudget *cacheBudget() const { return m_cacheBudget; }
    // The next two songs of the queue, in the order they play.
    QList<Song> nextSongsOfQueue() const;
    // The songs the cache must keep for the queue: the loaded one and the next two.
    QSet<QString> songsKeptForQueue() const;

    void onInit() override;
    void onReady() override;

    // The queue and its modes.
    QCoro::Task<> initCurrentSongFromStorage();
    QCoro::Task<> nextSong();
    QCoro::Task<> previousSong();
    QCoro::Task<> playOrPause();
    QCoro::Task<> seek(qint64 positionMs);
    void changeVolume(double value);
    // A shown view that draws the position asks for the pace it draws at, in ms; 0 withdraws the
    // ask. The player reads the position at the finest pace asked, or its usual pace when none is
    // finer.
    void askPositionPace(const QObject *viewer, int ms);
    // One press of a play-mode button: 1 → 2 → 3 (shuffle on) → 1 (shuffle off).
    void cyclePlayMode();
    void openShuffleMode();
    void closeShuffleMode();
    void setCurrentPlayList(const QList<Entry> &list);
    void setCurrentPlayIndexOfPlayList(int index);
    void resetPlayer();

    // Hot keys: loads the three stored keys (or their defaults) and registers them.
    QCoro::Task<> initHotKeyFromStorage();
    // Each puts the key into its observable and registers it; returns why it cannot act, or
    // nothing.
    QString registerPreviousSongHotKey(const HotKey &hotKey);
    QString registerPlayHotKey(const HotKey &hotKey);
    QString registerNextSongHotKey(const HotKey &hotKey);
    QString registerDesktopLyricHotKey(const HotKey &hotKey);

    // What pages that start songs call.
    // A new queue: plays entry `chosen` (shuffled first in shuffle mode, the chosen one followed).
    void startNewQueue(QList<Entry> entries, int chosen);
    // The same without the play, for a page that started the chosen song before its queue was
    // ready.
    void replaceQueue(QList<Entry> entries, int chosen);
    // A song chosen among search results joins the queue after the loaded entry and plays.
    void playAfterCurrent(Entry entry);
    // A song queued to play after the loaded entry.
    void queueNext(Entry entry);
    // A deleted song leaves the queue (play_util_removal.cpp): the loaded entry gives way to the
    // next one, else the previous one, else the player empties; other entries of the song go and
    // the index follows the loaded one. The queue and index are stored at once.
    void removeSongFromQueue(const QString &songId);
    // A song whose deletion started (`deleted`) or failed: the failure of a cover request for a
    // deleted song is not reported, the drive only says the file is in the recycle bin.
    void setSongDeleted(const QString &songId, bool deleted);

    // Loading (song_loading).
    QCoro::Task<> play(Song song);
    QCoro::Task<> getSongImgUrlAndSave(QString songId);
    QCoro::Task<QVariantMap> getSongFileDetail(QString songId);
    QCoro::Task<> judgeIsFavoriteOfCurrentSong();
    // What the player opens for a song: its cached file, else its stored address while fresh,
    // else a new download address (stored); "" when there is none. Asked ahead of the song (the
    // next song handed over, songs fetched ahead), so a failure shows no message: the song shows
    // its own when it plays.
    QCoro::Task<QString> engineAddressOf(Song song);
    NextSongHandover *nextSongHandover() const { return m_nextSong; }
    // Speed and the sleep timer.
    SoundState *sound() const { return m_sound; }

    // The song of a queue entry; an entry missing a field (a damaged stored queue) gives a song
    // with its id alone, after a warning.
    static Song songOfEntry(const Entry &entry);

    // Lyrics (play_util_lyric.cpp).
    // Reads the style settings and rebuilds lyricUi.
    void initLyricUI();
    void changeLyricAlign(qint64 align);
    QCoro::Task<> changeLyricDefaultFrom(qint64 from);
    void changeLyricCustomFrom(qint64 from);
    QCoro::Task<> changeLyricToInternal();
    QCoro::Task<> changeLyricToExternal();
    // Searches the drive again for the loaded song's LRC file.
    QCoro::Task<> refreshCurrentExternalLyric();
    // Splits `text` into the song's internal or external main and translated lyric.
    static void analyzeLyric(const QString &text, bool internal, Song *song);
    QCoro::Task<> writeLyricFromToCacheFile(QString songId, qint64 from);
    QCoro::Task<> writeHaveExternalLyricToCacheFile(QString songId, bool have);
    // The drive search for the LRC file beside a song: its folder and its file name with ".lrc"
    // in place of the extension, quotes escaped.
    static QString externalLyricQuery(const QString &parentFileId, const QString &songName);
    // Fisher–Yates with the default unseeded generator.
    static void shuffle(QList<Entry> &entries);

Q_SIGNALS:
    // The queue or its index changed.
    void playListChanged();
    // The desktop lyric window's hot key was pressed.
    void desktopLyricKeyPressed();

private:
    void subscribeToPlayer();
    void onDuration(qint64 ms);
    void onPosition(qint64 ms);
    void onBuffering(bool buffering);
    void onCompleted();
    void onMediaLoadFailed(const QString &reason);
    // The stream of the loaded song failed or ran out before its end (play_util_load.cpp): it is
    // reopened at the same position from a fresh download address, up to MaxStreamRecoveries
    // times in a row; then the load fails and stays on the song.
    void onStreamBroken(qint64 positionMs);
    QCoro::Task<> recoverStream(quint64 load, int attempt);
    void showLoadFailure();
    void playEntry(int index);
    // Loads the entry that takes a removed song's place, paused when the player was paused.
    void loadInPlaceOfRemoved(const Entry &entry);
    // Loads the song and leaves it paused once loaded.
    void playHeld(const Song &song);
    void showEmptyPlayer();
    void locateCurrentSong();

    // Loading steps.
    void openMedia(const QString &urlOrFile);
    void applyInfo(const QJsonObject &info, bool *mustReadTags);
    void applyNeverSeenLyricState();
    QCoro::Task<> applyCover(QString songId, QJsonObject info);
    // A fresh download address of the song; "" when the drive's reply holds none, nothing when
    // the request failed (its message has been shown unless `quiet`).
    static QCoro::Task<std::optional<QString>> requestDownloadAddress(QString songId, bool quiet = false);
    QCoro::Task<bool> openDownloadAddress(Song *song, quint64 load);
    // Stores the streamed song in the cache, and reads its tags from the stored file when asked.
    QCoro::Task<> cacheAndReadTags(Song song, bool readTags);
    QCoro::Task<> readSongInfo(Song song, QString file);
    // Title, artist and cover read from a song's first and last bytes while it downloads.
    void showStreamedTags(const QString &songId, const AudioTags &tags);
    // A song the drive knows no cover for shows the picture embedded in its tags: stored in the
    // cover cache and remembered in its information file like a fetched one.
    QCoro::Task<> applyEmbeddedCover(QString songId, QByteArray picture, QString mimeType);
    bool isCurrentLoad(quint64 load) const { return load == m_loadSerial; }
    QString registerHotKey(Value<HotKey> &value, const HotKey &hotKey, QCoro::Task<> (PlayUtil::*action)());
    QCoro::Task<> announceDesktopLyricKey();
    // Lyrics (play_util_lyric.cpp).
    QCoro::Task<> readLyric(Song *song, QString file);
    void applyStoredLyric(const QJsonObject &info);
    // The source (1 or 2) a choice of the global source stands for with the loaded song.
    qint64 sourceOf(qint64 choice) const;
    // A song that follows the automatic source turns to its LRC once it has no embedded lyric.
    void turnAutomaticSourceToExternal();
    bool rebuildLyricModel(const QString &main, const QString &translation);
    QCoro::Task<> loadExternalLyric(Song song, quint64 load);
    QCoro::Task<> searchExternalLyric(Song song, QString parentFileId);
    QCoro::Task<> receiveExternalLyric(Song song, QString file);
    bool isLoaded(const Song &song) const { return song.songId == currentSongId(); }
    void endExternalLyricSearch(const Song &song);
    void failExternalLyric(const Song &song);
    void showExternalLyric(const Song &song);
    QCoro::Task<bool> showCachedExternalLyric(Song song, QString file);

    QPointer<PlayService> m_player;
    NextSongHandover *m_nextSong;
    SoundState *m_sound;
    QHash<const QObject *, int> m_positionPaces;
    QString m_cacheDirectoryPath;
    DownloadCache *m_songCache = nullptr;
    DownloadCache *m_imgCache = nullptr;
    QSet<QString> m_deletedSongIds;
    DownloadCache *m_externalLyricCache = nullptr;
    CacheBudget *m_cacheBudget = nullptr;
    SongPrefetcher *m_prefetcher = nullptr;
    QSet<QString> m_songsCaching; // songs whose download into the cache runs
    StreamedTags *m_streamedTags = nullptr;
    QString m_embeddedCoverSongId; // the song whose embedded cover is being stored
    Song m_currentSong;
    bool m_isCacheSong = false;
    bool m_expectExternalLyric = false;
    int m_currentPlayIndex = -1;
    QList<Entry> m_currentPlayList;
    bool m_restoreProgressPending = false;
    qint64 m_restorePositionMs = 0;
    // Each load gets a serial: a load overtaken by a newer one stops touching the player.
    quint64 m_loadSerial = 0;
    // A load that stays paused once loaded and restores the stored position (the queue restored at
    // start, or the song taking a deleted one's place while paused). Any other load plays.
    quint64 m_heldLoad = 0;
    // The load during which the user pressed pause: it stays paused when it ends.
    quint64 m_pausedLoad = 0;
    // The load whose media the player has open, and whether that media is a download address.
    quint64 m_openedLoad = 0;
    bool m_openedStream = false;
    // Recoveries of the loaded song's stream in a row, and where they resume.
    static constexpr int MaxStreamRecoveries = 3;
    static constexpr int RecoveryPauseMs = 1000;
    static constexpr qint64 RecoveredAfterMs = 5000;
    int m_streamRecoveries = 0;
    qint64 m_resumeAtMs = 0;
};
