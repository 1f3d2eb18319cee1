#include "service/play_service.h"

#include "platform/logger.h"
#include "service/mpv_library.h"

#include <QRegularExpression>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// The playlist entry a loadfile command's reply names, if it names one.
std::optional<qint64> playlistEntryIdOf(const mpv_event &event)
{
    const mpv_node &result = static_cast<const mpv_event_command *>(event.data)->result;
    if (result.format != MPV_FORMAT_NODE_MAP)
        return std::nullopt;
    const mpv_node_list *map = result.u.list;
    for (int i = 0; i < map->num; ++i) {
        if (std::strcmp(map->keys[i], "playlist_entry_id") == 0 && map->values[i].format == MPV_FORMAT_INT64)
            return map->values[i].u.int64;
    }
    return std::nullopt;
}

const Logger s_log("PlayService");

// 128 MiB, the demuxer's forward and backward cache limits.
constexpr const char *CacheBytes = "134217728";
constexpr const char *ProtocolWhitelist = "protocol_whitelist=[udp,rtp,tcp,tls,data,file,http,https,crypto]";

enum ObservedProperty : quint64 { Duration = 1, CacheTime, PausedForCache, EofReached, Seekable, AudioDeviceList };

// How far from its target a finished seek may report its position and still count as landed (the
// null audio output reports a paused position up to its 0.2 s buffer early).
constexpr qint64 SeekToleranceMs = 300;
constexpr int MaxSeekAttempts = 5;
// An end this far or more before the duration is a media cut short, not the song's end.
constexpr qint64 EarlyEndMarginMs = 2000;
// A read's reply carries the open serial it was asked under, above the read's purpose.
constexpr int ReadPurposeBits = 3;
// Appends of the next item carry their serial under this mark, apart from the opens' serials.
constexpr quint64 AppendReply = quint64(1) << 62;

qint64 toMs(double seconds)
{
    return static_cast<qint64>(std::trunc(seconds * 1000.0));
}

// Download addresses carry credentials in their query; log lines keep only the address itself.
QString withoutQueries(QString text)
{
    static const QRegularExpression query(QStringLiteral("(\\w+://[^\\s?]*)\\?\\S*"));
    return text.replace(query, QStringLiteral("\\1?…")).trimmed();
}
} // namespace

PlayService::PlayService(QObject *parent)
    : QObject(parent)
{
    m_positionPoll.setInterval(PositionPaceMs);
    connect(&m_positionPoll, &QTimer::timeout, this, [this] {
        if (!m_positionAsked)
            read(Read::Position);
    });
}

PlayService::~PlayService()
{
    if (!ready())
        return;
    m_api->setWakeupCallback(m_mpv, nullptr, nullptr);
    m_api->terminateDestroy(m_mpv);
}

bool PlayService::init()
{
    if (!m_mpv && !m_creating.valid()) {
        // libmpv refuses to start unless numbers are formatted the C way.
        std::setlocale(LC_NUMERIC, "C");
        adopt(createHandle(MpvLibrary::api()));
    }
    return ready();
}

void PlayService::initInBackground()
{
    if (m_mpv || m_creating.valid())
        return;
    std::setlocale(LC_NUMERIC, "C");
    m_creating = std::async(std::launch::async, [this] {
        mpv_handle *mpv = createHandle(MpvLibrary::api());
        // Events flow once the handle is taken over on this object's thread.
        QMetaObject::invokeMethod(this, [this] { ready(); }, Qt::QueuedConnection);
        return mpv;
    });
}

bool PlayService::ready()
{
    if (m_creating.valid())
        adopt(m_creating.get());
    return m_mpv != nullptr;
}

void PlayService::adopt(mpv_handle *mpv)
{
    m_mpv = mpv;
    if (!mpv)
        return;
    m_api = MpvLibrary::api();
    m_api->setWakeupCallback(m_mpv, &PlayService::onWakeup, this);
    // Events queued before the callback was set would otherwise wait for the next one.
    onWakeup(this);
}

mpv_handle *PlayService::createHandle(const MpvApi *api)
{
    if (!api)
        return nullptr;
    mpv_handle *mpv = api->create();
    if (!mpv) {
        s_log.severe(QStringLiteral("mpv_create failed"));
        return nullptr;
    }
    configure(*api, mpv);
    if (const int rc = api->initialize(mpv); rc < 0) {
        s_log.severe(QStringLiteral("mpv_initialize failed: %1").arg(QString::fromUtf8(api->errorString(rc))));
        api->terminateDestroy(mpv);
        return nullptr;
    }
    api->requestLogMessages(mpv, "error");
    api->observeProperty(mpv, Duration, "duration", MPV_FORMAT_DOUBLE);
    api->observeProperty(mpv, CacheTime, "demuxer-cache-time", MPV_FORMAT_DOUBLE);
    api->observeProperty(mpv, PausedForCache, "paused-for-cache", MPV_FORMAT_FLAG);
    api->observeProperty(mpv, EofReached, "eof-reached", MPV_FORMAT_FLAG);
    api->observeProperty(mpv, Seekable, "seekable", MPV_FORMAT_FLAG);
    api->observeProperty(mpv, AudioDeviceList, "audio-device-list", MPV_FORMAT_NODE);
    return mpv;
}

void PlayService::configure(const MpvApi &api, mpv_handle *mpv)
{
    const auto set = [&api, mpv](const char *name, const char *value) {
        if (const int rc = api.setOptionString(mpv, name, value); rc < 0)
            s_log.warning(QStringLiteral("mpv option %1: %2").arg(QLatin1String(name), QString::fromUtf8(api.errorString(rc))));
    };
    set("title", "LumoraListen");
    set("vo", "null");
    // Audio only: embedded cover pictures are not decoded as a video track.
    set("audio-display", "no");
    set("osc", "no");
    set("audio-pitch-correction", "no");
    set("mute", "no");
    set("demuxer-max-bytes", CacheBytes);
    set("demuxer-max-back-bytes", CacheBytes);
    set("stream-lavf-o", ProtocolWhitelist);
    set("demuxer-lavf-o", ProtocolWhitelist);
    // The item stays loaded at its end without pausing, so a seek after completion plays on.
    // With a next item handed over, the player moves on to it instead, opened ahead of the end.
    set("keep-open", "yes");
    set("prefetch-playlist", "yes");
    set("keep-open-pause", "no");
    set("idle", "yes");
    // No user configuration, scripts or key bindings: the program drives the player alone.
    set("config", "no");
    set("load-scripts", "no");
    // mpv's built-in scripts each run in their own Lua state and thread; none serves audio.
    set("load-stats-overlay", "no");
    set("load-osd-console", "no");
    set("load-auto-profiles", "no");
    set("ytdl", "no");
    set("input-default-bindings", "no");
    const QByteArray audioOutput = qgetenv("LUMORA_MPV_AO");
    if (!audioOutput.isEmpty())
        set("ao", audioOutput.constData());
}

void PlayService::onWakeup(void *context)
{
    auto *self = static_cast<PlayService *>(context);
    if (!self->m_wakeupQueued.exchange(true))
        QMetaObject::invokeMethod(self, &PlayService::drainEvents, Qt::QueuedConnection);
}

void PlayService::drainEvents()
{
    m_wakeupQueued = false;
    while (m_mpv) {
        const mpv_event *event = m_api->waitEvent(m_mpv, 0);
        if (event->event_id == MPV_EVENT_NONE)
            break;
        handleEvent(*event);
    }
}

void PlayService::handleEvent(const mpv_event &event)
{
    switch (event.event_id) {
    case MPV_EVENT_PROPERTY_CHANGE:
        handleProperty(*static_cast<const mpv_event_property *>(event.data));
        break;
    case MPV_EVENT_COMMAND_REPLY:
        if (event.reply_userdata == FilterCommandReply)
            break;
        if (event.reply_userdata & AppendReply)
            handleAppendReply(event);
        else
            handleOpenReply(event);
        break;
    case MPV_EVENT_GET_PROPERTY_REPLY:
        handleReadReply(event);
        break;
    case MPV_EVENT_START_FILE:
        m_startedEntryId = static_cast<const mpv_event_start_file *>(event.data)->playlist_entry_id;
        if (m_nextEntryId >= 0 && m_startedEntryId == m_nextEntryId)
            advanceTo(m_nextEntryId);
        break;
    case MPV_EVENT_FILE_LOADED:
        if (!isCurrentEntry(m_startedEntryId))
            break;
        // Read at once: an item as long as the one before would not show up as a change.
        read(Read::Duration);
        break;
    case MPV_EVENT_PLAYBACK_RESTART:
        if (isCurrentEntry(m_startedEntryId)) {
            m_loading = false;
            m_restarted = true;
            updateBuffering();
            read(Read::Position);
            updatePositionPoll();
            if (m_seekAttempts == 0)
                issueSeek();
            else if (m_seekTargetMs)
                read(Read::SeekLanding);
        }
        break;
    case MPV_EVENT_END_FILE: {
        const auto *end = static_cast<const mpv_event_end_file *>(event.data);
        if (!isCurrentEntry(end->playlist_entry_id))
            break;
        if (end->reason == MPV_END_FILE_REASON_ERROR) {
            // A song that failed is not followed by the one handed over: the player stays on it
            // (the load retries or reports), so the engine's move to it is not taken as an advance.
            forgetNext();
            failLoad(QString::fromUtf8(m_api->errorString(end->error)));
            break;
        }
        m_loading = false;
        updateBuffering();
        if (end->reason == MPV_END_FILE_REASON_EOF && !m_eofReached)
            reachEnd();
        break;
    }
    case MPV_EVENT_LOG_MESSAGE: {
        const auto *message = static_cast<const mpv_event_log_message *>(event.data);
        s_log.warning(QStringLiteral("mpv %1: %2").arg(QString::fromUtf8(message->prefix),
                                                        withoutQueries(QString::fromUtf8(message->text))));
        break;
    }
    case MPV_EVENT_SET_PROPERTY_REPLY:
        if (event.error < 0)
            s_log.warning(QStringLiteral("mpv property: %1").arg(QString::fromUtf8(m_api->errorString(event.error))));
        break;
    default:
        break;
    }
}

void PlayService::handleProperty(const mpv_event_property &property)
{
    if (std::strcmp(property.name, "audio-device-list") == 0) {
        readAudioDevices(property);
        return;
    }
    if (property.format == MPV_FORMAT_NONE || !isCurrentEntry(m_startedEntryId))
        return;
    const auto number = [&property] { return *static_cast<const double *>(property.data); };
    const auto flag = [&property] { return *static_cast<const int *>(property.data) != 0; };
    if (std::strcmp(property.name, "duration") == 0) {
        setDuration(toMs(number()));
    } else if (std::strcmp(property.name, "demuxer-cache-time") == 0) {
        setBuffered(std::max<qint64>(0, toMs(number())));
    } else if (std::strcmp(property.name, "paused-for-cache") == 0) {
        m_pausedForCache = flag();
        updateBuffering();
    } else if (std::strcmp(property.name, "seekable") == 0) {
        if (flag() && m_seekTargetMs && m_seekAttempts == 0)
            issueSeek();
    } else if (std::strcmp(property.name, "eof-reached") == 0) {
        const bool reached = flag();
        // The position is only read at a pace: the end is reported once the final one has been read.
        if (reached && !m_eofReached)
            read(Read::FinalPosition);
        m_eofReached = reached;
        updatePositionPoll();
    }
}

void PlayService::handleOpenReply(const mpv_event &event)
{
    if (event.reply_userdata == 0 || event.reply_userdata != m_openSerial) {
        if (event.error < 0)
            s_log.warning(QStringLiteral("mpv command: %1").arg(QString::fromUtf8(m_api->errorString(event.error))));
        return;
    }
    if (event.error < 0) {
        failLoad(QString::fromUtf8(m_api->errorString(event.error)));
        return;
    }
    if (const std::optional<qint64> id = playlistEntryIdOf(event))
        m_entryId = *id;
}

void PlayService::handleAppendReply(const mpv_event &event)
{
    if ((event.reply_userdata & ~AppendReply) != m_nextSerial)
        return; // withdrawn or replaced since
    if (event.error < 0) {
        s_log.warning(QStringLiteral("mpv append: %1").arg(QString::fromUtf8(m_api->errorString(event.error))));
        return;
    }
    if (const std::optional<qint64> id = playlistEntryIdOf(event))
        m_nextEntryId = *id;
}

void PlayService::advanceTo(qint64 entryId)
{
    m_entryId = entryId;
    m_advancedTarget = m_nextTarget;
    m_nextTarget.clear();
    m_nextEntryId = -1;
    ++m_openSerial; // reads asked for the item before are of no use
    beginItem();
    m_itemSound = m_nextSound;
    // The item was handed over with the chain of its time; built anew since, it gets the new one.
    if (m_nextChainSerial != m_chainSerial)
        rebuildAudioFilters();
    else
        resendFilterCommands();
    m_loading = false;
    updateBuffering();
    Q_EMIT advanced(m_advancedTarget);
}

bool PlayService::adoptAdvanced(const QString &urlOrFile)
{
    if (m_advancedTarget.isEmpty() || m_advancedTarget != urlOrFile)
        return false;
    m_advancedTarget.clear();
    return true;
}

void PlayService::queueNext(const QString &urlOrFile, const ItemSound &sound)
{
    if ((urlOrFile == m_nextTarget && sound == m_nextSound) || !ready())
        return;
    // Everything but the current item goes: the item played before and a next one handed earlier.
    command({"playlist-clear"});
    m_nextTarget = urlOrFile;
    m_nextSound = sound;
    m_nextChainSerial = m_chainSerial;
    m_nextEntryId = -1;
    ++m_nextSerial;
    if (urlOrFile.isEmpty())
        return;
    const QByteArray target = urlOrFile.toUtf8();
    // libmpv 0.35: loadfile <url> <flags> <options>.
    const QByteArray options = itemOptions(sound);
    command({"loadfile", target.constData(), "append", options.constData()}, AppendReply | m_nextSerial);
}

void PlayService::handleReadReply(const mpv_event &event)
{
    const auto purpose = Read(event.reply_userdata & ((1 << ReadPurposeBits) - 1));
    if (purpose == Read::Position)
        m_positionAsked = false;
    // A reply for an item since replaced or stopped is of no use.
    if (event.reply_userdata >> ReadPurposeBits != m_openSerial || !isCurrentEntry(m_startedEntryId))
        return;
    const auto &property = *static_cast<const mpv_event_property *>(event.data);
    const bool known = event.error >= 0 && property.format != MPV_FORMAT_NONE;
    const double number = known && property.format == MPV_FORMAT_DOUBLE ? *static_cast<const double *>(property.data) : 0;
    switch (purpose) {
    case Read::Duration:
        if (known)
            setDuration(toMs(number));
        break;
    case Read::FinalPosition:
        if (!m_eofReached)
            break; // moved away from the end meanwhile
        if (known)
            setPosition(toMs(number));
        reachEnd();
        break;
    case Read::Seekable:
        m_seekableAsked = false;
        if (known && *static_cast<const int *>(property.data) != 0 && m_seekTargetMs && m_restarted)
            sendSeek();
        break;
    case Read::SeekLanding:
        followSeek(toMs(number));
        break;
    case Read::Position:
        if (known)
            setPosition(std::max<qint64>(0, toMs(number)));
        break;
    }
}

bool PlayService::isCurrentEntry(qint64 entryId) const
{
    return m_entryId >= 0 && entryId == m_entryId;
}

void PlayService::failLoad(const QString &reason)
{
    s_log.fine(QStringLiteral("media could not be opened: %1").arg(reason));
    m_entryId = -1;
    m_loading = false;
    m_pausedForCache = false;
    updateBuffering();
    setPlaying(false);
    Q_EMIT loadFailed(reason);
}

void PlayService::reachEnd()
{
    m_eofReached = true;
    updatePositionPoll();
    // A stream cut short is no end: the engine's move to the item handed over is not an advance.
    if (m_durationReported && m_positionMs < m_durationMs - EarlyEndMarginMs) {
        s_log.fine(QStringLiteral("media ended at %1 ms of %2 ms").arg(m_positionMs).arg(m_durationMs));
        forgetNext();
        Q_EMIT endedEarly(m_positionMs);
        return;
    }
    // The player moves on to the item handed over, and says so then.
    if (m_nextEntryId >= 0)
        return;
    Q_EMIT completed();
}

void PlayService::open(const QString &urlOrFile, bool play, const ItemSound &sound)
{
    if (!ready()) {
        // libmpv is missing or would not start (logged then): the item fails like any other.
        failLoad(QStringLiteral("the media player is not available"));
        return;
    }
    m_entryId = -1;
    beginItem();
    forgetNext();
    m_itemSound = sound;
    // The item's chain is given as text, which holds what the commands changed.
    m_filterCommands.clear();
    setFlag("pause", !play);
    const QByteArray target = urlOrFile.toUtf8();
    // libmpv 0.35: loadfile <url> <flags> <options>.
    const QByteArray options = itemOptions(sound);
    command({"loadfile", target.constData(), "replace", options.constData()}, ++m_openSerial);
    setPlaying(play);
    updateBuffering();
}

void PlayService::beginItem()
{
    m_loading = true;
    m_pausedForCache = false;
    m_eofReached = false;
    m_durationReported = false;
    m_restarted = false;
    m_seekTargetMs.reset();
    m_seekableAsked = false;
    m_durationMs = 0;
    updatePositionPoll();
    setPosition(0);
    setBuffered(0);
}

void PlayService::forgetNext()
{
    // Opening or stopping empties the engine's playlist.
    m_nextTarget.clear();
    m_nextEntryId = -1;
    ++m_nextSerial;
    m_advancedTarget.clear();
}

void PlayService::play()
{
    setPlaying(true);
    setFlag("pause", false);
}

void PlayService::pause()
{
    setPlaying(false);
    setFlag("pause", true);
    // Where it came to rest, as the poll has stopped.
    if (m_restarted)
        read(Read::Position);
}

void PlayService::stop()
{
    command({"stop"});
    m_entryId = -1;
    forgetNext();
    m_loading = false;
    m_pausedForCache = false;
    m_durationReported = false;
    m_restarted = false;
    m_seekTargetMs.reset();
    setPlaying(false);
    updatePositionPoll();
    setPosition(0);
    setBuffered(0);
    updateBuffering();
}

void PlayService::seek(qint64 positionMs)
{
    m_seekTargetMs = std::max<qint64>(0, positionMs);
    m_seekAttempts = 0;
    issueSeek();
}

void PlayService::issueSeek()
{
    // mpv drops or undoes a seek asked while the item is still opening (the first playback start
    // goes back to the beginning), so a seek waits for that start and for a seekable item.
    if (!m_seekTargetMs || !m_restarted || m_seekableAsked)
        return;
    m_seekableAsked = true;
    read(Read::Seekable);
}

void PlayService::sendSeek()
{
    ++m_seekAttempts;
    m_seekClock.start();
    const QByteArray seconds = QByteArray::number(static_cast<double>(*m_seekTargetMs) / 1000.0, 'f', 3);
    command({"seek", seconds.constData(), "absolute+exact"});
}

void PlayService::followSeek(qint64 atMs)
{
    if (!m_seekTargetMs)
        return;
    // Each finished seek restarts playback: one that did not land where asked is asked again.
    const qint64 target = m_durationReported ? std::min(*m_seekTargetMs, m_durationMs) : *m_seekTargetMs;
    const qint64 playedSince = m_playing ? m_seekClock.elapsed() : 0;
    if (atMs >= target - SeekToleranceMs && atMs <= target + SeekToleranceMs + playedSince) {
        m_seekTargetMs.reset();
    } else if (m_seekAttempts >= MaxSeekAttempts) {
        s_log.warning(QStringLiteral("seek to %1 ms did not land (at %2 ms)").arg(target).arg(atMs));
        m_seekTargetMs.reset();
    } else {
        issueSeek();
    }
}

void PlayService::setPositionPace(int ms)
{
    ms = ms > 0 ? std::min(ms, PositionPaceMs) : PositionPaceMs;
    // Setting the interval of a running timer starts its wait again.
    if (m_positionPoll.interval() != ms)
        m_positionPoll.setInterval(ms);
}

void PlayService::updatePositionPoll()
{
    const bool moving = m_playing && m_restarted && !m_eofReached;
    if (moving && !m_positionPoll.isActive())
        m_positionPoll.start();
    else if (!moving)
        m_positionPoll.stop();
}

void PlayService::setVolume(double volume)
{
    m_volume = std::clamp(volume, 0.0, 100.0);
    if (ready())
        m_api->setPropertyAsync(m_mpv, 0, "volume", MPV_FORMAT_DOUBLE, &m_volume);
}

void PlayService::setSpeed(double speed)
{
    if (!ready())
        return;
    // Without pitch correction the engine plays faster by resampling, which raises the pitch:
    // away from 1× the filter chain's tempo filter takes the speed instead.
    setFlag("audio-pitch-correction", speed != 1.0);
    m_api->setPropertyAsync(m_mpv, 0, "speed", MPV_FORMAT_DOUBLE, &speed);
}

void PlayService::command(std::initializer_list<const char *> args, quint64 replyId)
{
    if (!ready())
        return;
    std::vector<const char *> argv(args);
    argv.push_back(nullptr);
    if (const int rc = m_api->commandAsync(m_mpv, replyId, argv.data()); rc < 0)
        s_log.warning(QStringLiteral("mpv %1: %2").arg(QLatin1String(argv.front()), QString::fromUtf8(m_api->errorString(rc))));
}

void PlayService::setFlag(const char *name, bool value)
{
    if (!ready())
        return;
    int flag = value ? 1 : 0;
    m_api->setPropertyAsync(m_mpv, 0, name, MPV_FORMAT_FLAG, &flag);
}

void PlayService::read(Read purpose)
{
    const bool flag = purpose == Read::Seekable;
    const char *name = purpose == Read::Duration ? "duration" : flag ? "seekable" : "time-pos";
    const quint64 replyId = (m_openSerial << ReadPurposeBits) | quint64(purpose);
    if (const int rc = m_api->getPropertyAsync(m_mpv, replyId, name, flag ? MPV_FORMAT_FLAG : MPV_FORMAT_DOUBLE); rc < 0)
        s_log.warning(QStringLiteral("mpv read %1: %2").arg(QLatin1String(name), QString::fromUtf8(m_api->errorString(rc))));
    else if (purpose == Read::Position)
        m_positionAsked = true;
}

void PlayService::setDuration(qint64 ms)
{
    if (m_durationReported && ms == m_durationMs)
        return;
    m_durationReported = true;
    m_durationMs = ms;
    Q_EMIT durationChanged(ms);
}

void PlayService::setPosition(qint64 ms)
{
    if (ms == m_positionMs)
        return;
    m_positionMs = ms;
    Q_EMIT positionChanged(ms);
}

void PlayService::setBuffered(qint64 ms)
{
    if (ms == m_bufferedMs)
        return;
    m_bufferedMs = ms;
    Q_EMIT bufferedChanged(ms);
}

void PlayService::setPlaying(bool playing)
{
    if (playing == m_playing)
        return;
    m_playing = playing;
    updatePositionPoll();
    Q_EMIT playingChanged(playing);
}

void PlayService::updateBuffering()
{
    const bool buffering = m_loading || m_pausedForCache;
    if (buffering == m_buffering)
        return;
    m_buffering = buffering;
    Q_EMIT bufferingChanged(buffering);
}
