#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <future>
#include <initializer_list>
#include <optional>

struct MpvApi;
struct mpv_handle;
struct mpv_event;
struct mpv_event_property;

// The one media player of the run, over libmpv's client API. Audio only, configured once in
// init(); every operation returns at once (mpv carries it out in order on its own thread), and
// mpv's events come back through a queued call onto this object's (the UI) thread.
//
// Signals fire on the UI thread and only when their value changes, with these rules:
// - durationChanged(ms): once the opened item's duration is known; at least once for every
//   opened item, even when it equals the previous item's duration. Never for an unknown one.
// seek() may be called at any time after open(): it is carried out once the item has started and
// is seekable, and asked again until the player reports a position at the target.
// - positionChanged(ms): playback position, whole milliseconds (truncated); back to 0 at open()
//   and stop(). Read from the player at the position pace while it plays, and once after each
//   start, seek and pause, never once per audio chunk: each report wakes this thread.
// - bufferedChanged(ms): position up to which the media is buffered; 0 at open() and stop().
// - bufferingChanged(bool): true from open() until the item is ready to play, and while playback
//   waits for the network; false after a failed open or stop().
// - playingChanged(bool): the requested state: true after play(), false after pause(), stop()
//   or a failed open. It stays true at the end of the media, so a seek after completed() plays on
//   from the new position without a separate play().
// - completed(): the end of the media was reached (the item stays loaded at its end).
// - endedEarly(ms): the media ran out well before its duration (a stream cut off by the network
//   or the server): playback stopped at ms. Sent in place of completed().
// - loadFailed(reason): the opened item cannot be played (missing file, unknown format,
//   unreachable or refused address, or no player because libmpv could not start); buffering and
//   playing are false by then.
// - advanced(urlOrFile): the player moved on by itself to the item handed over by queueNext(),
//   in place of completed(); what the old item still had in the audio output plays out first.
class PlayService : public QObject
{
    Q_OBJECT
public:
    explicit PlayService(QObject *parent = nullptr);
    ~PlayService() override;

    // Creates and configures the player, waiting for libmpv if it is still being opened.
    // LUMORA_MPV_AO in the environment chooses mpv's audio output (tests use "null"). Returns
    // false, after logging why, when libmpv cannot start.
    bool init();
    // The same on a worker thread, so the start of the program never waits for libmpv. An
    // operation asked before the player exists waits for it.
    void initInBackground();
    bool isInitialised() const { return m_mpv != nullptr; }

    // What one item plays with apart from what all items share.
    struct ItemSound
    {
        // The item's own gain in dB, applied inside its filter chain, so it holds from the item's
        // first sample to its last even where two items join without a gap (the engine's own gain
        // is applied at its output, where the end of the item before is still queued). While it is
        // set the engine applies no gain from the item's tags.
        std::optional<double> gainDb;
        bool operator==(const ItemSound &) const = default;
    };
    // Opens a URL or a local file path in place of the current item, paused unless `play`.
    void open(const QString &urlOrFile, bool play = false, const ItemSound &sound = {});
    void play();
    void pause();
    // Unloads the current item.
    void stop();
    // The item to play when the current one ends, handed over now so that the two join without
    // a gap or a lost sample (the engine opens it ahead of the end). Replaces an earlier one; ""
    // withdraws it, and the current item then completes.
    void queueNext(const QString &urlOrFile, const ItemSound &sound = {});
    // After advanced(): true once for the item the player moved on to, which a load then takes
    // as opened instead of opening it again.
    bool adoptAdvanced(const QString &urlOrFile);
    void seek(qint64 positionMs);
    // 0 to 100; 100 is the unchanged level.
    void setVolume(double volume);
    // Playback speed, 1 the recorded one. Away from 1× the pitch is kept by the tempo filter of
    // the chain (setAudioFilters()); at 1× the engine runs without pitch correction.
    void setSpeed(double speed);
    // The engine's audio filter chain, in its own notation; "" leaves the chain as it is by
    // default. Applied while playing, by building the chain anew.
    void setAudioFilters(const QString &chain);
    // A command for a running filter of the chain, named by the label the chain gives it.
    struct FilterCommand
    {
        QString label;
        QString command;
        QString argument;
        bool operator==(const FilterCommand &) const = default;
    };
    // Takes the running chain to `chain` by sending `commands` to its filters instead of
    // building it anew, so the sound changes without a drop or a click. `chain` must differ from
    // the running one only by what the commands change; items opened later start with it.
    void retuneAudioFilters(const QString &chain, const QList<FilterCommand> &commands);
    // Changes the current item's own gain while it plays (see ItemSound).
    void setItemGain(std::optional<double> gainDb);

    // A sound device the engine can play on, by the engine's name for it; "auto" is the system's
    // own choice.
    struct AudioDevice
    {
        QString name;
        QString description;
        bool operator==(const AudioDevice &) const = default;
    };
    static inline const QString SystemDevice = QStringLiteral("auto");
    // The devices as the engine last listed them (empty until it has).
    const QList<AudioDevice> &audioDevices() const { return m_audioDevices; }
    // Plays on that device from now on; a playing song goes on after a short drop.
    void setAudioDevice(const QString &name);
    // Sets one of the engine's options while it runs, in the engine's own notation
    // ("replaygain", "track").
    void setEngineOption(const char *name, const QString &value);
    // How often the position is read while playing: PositionPaceMs, or `ms` when finer (a view
    // shows it moving faster); 0 goes back to PositionPaceMs.
    static constexpr int PositionPaceMs = 250;
    void setPositionPace(int ms);

    qint64 duration() const { return m_durationMs; }
    qint64 position() const { return m_positionMs; }
    qint64 bufferedPosition() const { return m_bufferedMs; }
    bool isBuffering() const { return m_buffering; }
    bool isPlaying() const { return m_playing; }
    double volume() const { return m_volume; }

Q_SIGNALS:
    void durationChanged(qint64 ms);
    void positionChanged(qint64 ms);
    void bufferedChanged(qint64 ms);
    void bufferingChanged(bool buffering);
    void playingChanged(bool playing);
    void completed();
    void endedEarly(qint64 positionMs);
    void loadFailed(const QString &reason);
    void advanced(const QString &urlOrFile);
    // The engine's device list changed (a device came or went), or was read the first time.
    void audioDevicesChanged();

private:
    static void onWakeup(void *context);
    void drainEvents();
    void handleEvent(const mpv_event &event);
    void handleProperty(const mpv_event_property &property);
    void readAudioDevices(const mpv_event_property &property);
    // The chain the current item, or one with `gainDb`, plays with.
    QString itemChain(std::optional<double> gainDb) const;
    // Gives the engine the chain as text, which builds its filters anew.
    void rebuildAudioFilters();
    // The engine's options for an item of its own: its chain and whether the engine's gain
    // applies, in the engine's notation for loadfile.
    QByteArray itemOptions(const ItemSound &sound) const;
    // After the engine moved on by itself: a song at another sample rate makes it rebuild the
    // chain's filters from the text it had, so the commands go again.
    void resendFilterCommands();
    void handleOpenReply(const mpv_event &event);
    void handleReadReply(const mpv_event &event);
    bool isCurrentEntry(qint64 entryId) const;
    void failLoad(const QString &reason);
    void reachEnd();
    void handleAppendReply(const mpv_event &event);
    // Starts the state of a new item, opened by open() or moved on to by the player.
    void beginItem();
    void advanceTo(qint64 entryId);
    void forgetNext();

    static mpv_handle *createHandle(const MpvApi *api);
    static void configure(const MpvApi &api, mpv_handle *mpv);
    // Takes over the handle of a creation in the background, waiting for it if it still runs;
    // true when the player exists.
    bool ready();
    void adopt(mpv_handle *mpv);
    void command(std::initializer_list<const char *> args, quint64 replyId = 0);
    // Replies to filter commands carry this mark. The engine reports each as failed even when the
    // filter took it: the filters it wraps around ours refuse the command, and the last one's
    // refusal is the answer.
    static constexpr quint64 FilterCommandReply = quint64(1) << 61;
    void setFlag(const char *name, bool value);
    // Properties are read with replies, never by waiting for mpv's core (it may be busy closing
    // a stream); each read says what its value is for.
    enum class Read : quint64 { Duration, FinalPosition, Seekable, SeekLanding, Position };
    void read(Read purpose);
    // The position is read at the pace while the item moves: playing, started and not at its end.
    void updatePositionPoll();
    void issueSeek();
    void sendSeek();
    void followSeek(qint64 atMs);

    void setDuration(qint64 ms);
    void setPosition(qint64 ms);
    void setBuffered(qint64 ms);
    void setPlaying(bool playing);
    void updateBuffering();

    const MpvApi *m_api = nullptr;
    mpv_handle *m_mpv = nullptr;
    std::future<mpv_handle *> m_creating;
    std::atomic_bool m_wakeupQueued = false;
    // Each open() gets a serial; its loadfile reply tells the playlist entry id that the file
    // and end events of that item carry, so events of replaced items are told apart.
    quint64 m_openSerial = 0;
    qint64 m_entryId = -1;
    qint64 m_startedEntryId = -1;
    // The item handed over by queueNext(): its target, its append's serial until the reply tells
    // its entry id, and that id. Only one waits at a time; an older one is removed first.
    QString m_nextTarget;
    ItemSound m_nextSound;
    // The chain the next item was handed over with, by the serial of setAudioFilters().
    quint64 m_nextChainSerial = 0;
    quint64 m_nextSerial = 0;
    qint64 m_nextEntryId = -1;
    // The item the player moved on to, until a load adopts it.
    QString m_advancedTarget;
    bool m_loading = false;
    bool m_pausedForCache = false;
    bool m_durationReported = false;
    // The first playback start of the item has happened: seeks are safe from then on.
    bool m_restarted = false;
    // The last seek asked for, until a playback restart shows it landed.
    std::optional<qint64> m_seekTargetMs;
    int m_seekAttempts = 0;
    bool m_seekableAsked = false;
    QElapsedTimer m_seekClock;
    bool m_eofReached = false;
    QTimer m_positionPoll;
    // A position read is on its way: the next tick does not ask again.
    bool m_positionAsked = false;
    qint64 m_durationMs = 0;
    qint64 m_positionMs = 0;
    qint64 m_bufferedMs = 0;
    bool m_buffering = false;
    bool m_playing = false;
    double m_volume = 100;
    // The chain as text, and the commands that took the running chain there since the engine
    // last had it as text.
    QString m_audioFilters;
    QList<FilterCommand> m_filterCommands;
    // Counts the chains built anew, so an item handed over before a rebuild is given the new one.
    quint64 m_chainSerial = 0;
    // What the current item plays with of its own.
    ItemSound m_itemSound;
    QList<AudioDevice> m_audioDevices;
};
