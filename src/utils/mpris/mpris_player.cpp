/*
 * Translates between the MPRIS player interface and the playback engine. Property reads fetch the
 * engine's current values, and the constructor turns the engine's change notices into D-Bus
 * signals. Commands go the other way, and relative seeks and stopping both end in SetPosition,
 * which checks the target and reports the jump. The engine counts milliseconds and volume up to
 * 100, while the bus uses microseconds and 0 to 1, so values are converted at this border. The
 * engine is held by a guarded pointer that turns null when it is destroyed, hence the null checks
 * before its use.
 */
#include "utils/mpris/mpris_player.h"

#include "platform/download_cache.h"
#include "utils/play/sound_state.h"
#include "utils/play_util.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QRegularExpression>
#include <QUrl>

namespace {
constexpr qint64 MicrosPerMilli = 1000;
const QString ObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
} // namespace

MprisPlayer::MprisPlayer(QObject *service, PlayUtil *engine)
    : QDBusAbstractAdaptor(service)
    , m_engine(engine)
{
    using framework::ObservableBase;
    connect(&engine->isPlaying, &ObservableBase::changed, this,
            [this] { announce("PlaybackStatus", playbackStatus()); });
    connect(&engine->volume, &ObservableBase::changed, this, [this] { announce("Volume", volume()); });
    // The engine may have no sound state; the rate then reads as 1.0 and cannot be set.
    if (engine->sound())
        connect(&engine->sound()->speed, &ObservableBase::changed, this, [this] { announce("Rate", rate()); });
    // Any of these fields sends the whole metadata map again, since Metadata is a single property.
    // A song change that touches several of them sends several signals.
    for (const ObservableBase *field : std::initializer_list<const ObservableBase *>{
             &engine->currentSongId, &engine->songTitle, &engine->songArtist, &engine->duration, &engine->songImg})
        connect(field, &ObservableBase::changed, this, [this] { announce("Metadata", metadata()); });
}

// The song id "a-1" becomes /org/lumora/track/ta_1. An empty id gives the NoTrack path, which
// MPRIS reserves for no current track. SetPosition compares against this result, so it must stay
// the same for as long as a song is loaded.
QDBusObjectPath MprisPlayer::trackId(const QString &songId)
{
    // Object path elements allow [A-Za-z0-9_] only.
    static const QRegularExpression other(QStringLiteral("[^A-Za-z0-9_]"));
    QString element = songId;
    element.replace(other, QStringLiteral("_"));
    return QDBusObjectPath(element.isEmpty() ? QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack")
                                             : QStringLiteral("/org/lumora/track/t") + element);
}

QString MprisPlayer::playbackStatus() const
{
    if (!m_engine || m_engine->currentSongId().isEmpty())
        return QStringLiteral("Stopped");
    return m_engine->isPlaying() ? QStringLiteral("Playing") : QStringLiteral("Paused");
}

QVariantMap MprisPlayer::metadata() const
{
    // With nothing loaded the map holds the track id alone, so no title or length of an earlier
    // song is shown.
    if (!m_engine || m_engine->currentSongId().isEmpty())
        return {{QStringLiteral("mpris:trackid"), QVariant::fromValue(trackId(QString()))}};
    QVariantMap data{
        {QStringLiteral("mpris:trackid"), QVariant::fromValue(trackId(m_engine->currentSongId()))},
        {QStringLiteral("xesam:title"), m_engine->songTitle()},
        {QStringLiteral("xesam:artist"), QStringList{m_engine->songArtist()}},
        {QStringLiteral("mpris:length"), qlonglong(m_engine->duration() * MicrosPerMilli)},
    };
    if (const QString cover = coverFileUrl(); !cover.isEmpty())
        data.insert(QStringLiteral("mpris:artUrl"), cover);
    return data;
}

// Expects a live engine: metadata checks that before calling. Gives an empty string when there is
// no cover or no cached file for it, and metadata then leaves the artUrl entry out.
QString MprisPlayer::coverFileUrl() const
{
    DownloadCache *covers = m_engine->imgCacheManager();
    if (!covers || m_engine->songImg().isEmpty())
        return {};
    const std::optional<QString> file = covers->getFileFromCache(m_engine->currentSongId());
    return file ? QUrl::fromLocalFile(*file).toString() : QString();
}

double MprisPlayer::rate() const
{
    return m_engine && m_engine->sound() ? m_engine->sound()->speed() : 1.0;
}

void MprisPlayer::setRate(double rate)
{
    // A rate of 0 means pause to MPRIS; outside the range the nearest speed plays.
    if (!m_engine || !m_engine->sound())
        return;
    if (rate <= 0.0) {
        Pause();
        return;
    }
    m_engine->sound()->setSpeed(rate);
}

double MprisPlayer::minimumRate() const
{
    return SoundState::MinSpeed;
}

double MprisPlayer::maximumRate() const
{
    return SoundState::MaxSpeed;
}

// The engine's 0 to 100 becomes 0.0 to 1.0, so 35 reads as 0.35.
double MprisPlayer::volume() const
{
    return m_engine ? m_engine->volume() / 100.0 : 0.0;
}

void MprisPlayer::setVolume(double volume)
{
    // Clamped before scaling, so a request for 1.5 sets 100 and a negative one sets 0.
    if (m_engine)
        m_engine->changeVolume(std::clamp(volume, 0.0, 1.0) * 100.0);
}

qlonglong MprisPlayer::position() const
{
    return m_engine ? m_engine->position() * MicrosPerMilli : 0;
}

void MprisPlayer::Next()
{
    if (m_engine)
        m_engine->nextSong();
}

void MprisPlayer::Previous()
{
    if (m_engine)
        m_engine->previousSong();
}

void MprisPlayer::PlayPause()
{
    if (m_engine)
        m_engine->playOrPause();
}

// The engine call used here is a toggle, so the playing state is checked first; otherwise pausing
// a paused song would start it. Play checks the opposite for the same reason.
void MprisPlayer::Pause()
{
    if (m_engine && m_engine->isPlaying())
        m_engine->playOrPause();
}

void MprisPlayer::Play()
{
    if (m_engine && !m_engine->isPlaying())
        m_engine->playOrPause();
}

// Stopping is a pause followed by a jump to the start. The song stays loaded, so Play resumes it
// from there.
void MprisPlayer::Stop()
{
    Pause();
    SetPosition(trackId(m_engine ? m_engine->currentSongId() : QString()), 0);
}

// The offset is relative and may be negative. At 4000 ms an offset of -10000000 µs gives 4000 -
// 10000 = -6000, which becomes 0. At 175000 ms of a 180000 ms song, +10000000 µs gives 185000 and
// skips to the next song.
void MprisPlayer::Seek(qlonglong offset)
{
    if (!m_engine || m_engine->currentSongId().isEmpty())
        return;
    const qint64 target = m_engine->position() + offset / MicrosPerMilli;
    // Past the end means the next song; before the start means the start.
    if (m_engine->duration() > 0 && target >= m_engine->duration()) {
        m_engine->nextSong();
        return;
    }
    SetPosition(trackId(m_engine->currentSongId()), std::max<qint64>(0, target) * MicrosPerMilli);
}

// The track argument guards against a controller that still shows the previous song: its request
// arrives with an old path and is dropped. A duration of 0 counts as unknown and sets no upper
// limit.
void MprisPlayer::SetPosition(const QDBusObjectPath &track, qlonglong position)
{
    // A position for another track, or outside the song, is ignored.
    if (!m_engine || track != trackId(m_engine->currentSongId()) || position < 0)
        return;
    const qint64 ms = position / MicrosPerMilli;
    if (m_engine->duration() > 0 && ms > m_engine->duration())
        return;
    m_engine->seek(ms);
    // Clients work out the position from the rate between updates, so a jump has to be announced
    // to them. The value is in microseconds, as received.
    Q_EMIT Seeked(position);
}

// Qt's adaptors do not send PropertiesChanged by themselves, so the message is built by hand. It
// names the interface, the one changed property with its new value, and an empty list of
// invalidated properties.
void MprisPlayer::announce(const char *property, const QVariant &value)
{
    QDBusMessage signal = QDBusMessage::createSignal(ObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    signal << QStringLiteral("org.mpris.MediaPlayer2.Player") << QVariantMap{{QString::fromLatin1(property), value}}
           << QStringList();
    QDBusConnection::sessionBus().send(signal);
}
