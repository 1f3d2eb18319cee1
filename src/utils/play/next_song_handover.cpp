#include "utils/play/next_song_handover.h"

#include "platform/logger.h"
#include "service/play_service.h"
#include "utils/play/loudness_level.h"
#include "utils/play/song_info_file.h"
#include "utils/play/sound_state.h"
#include "utils/play_util.h"

namespace {
const Logger s_log("NextSongHandover");
}

NextSongHandover::NextSongHandover(PlayUtil *playUtil, PlayService *player)
    : QObject(playUtil)
    , m_playUtil(playUtil)
    , m_player(player)
{
    // Changes come in bursts (a new queue sets its list and index): one handover follows them.
    m_pending.setSingleShot(true);
    m_pending.setInterval(0);
    connect(&m_pending, &QTimer::timeout, this, [this] { handOver(); });
    connect(m_playUtil, &PlayUtil::playListChanged, this, &NextSongHandover::schedule);
    connect(&m_playUtil->playMode, &framework::ObservableBase::changed, this, &NextSongHandover::schedule);
    // A load in progress hands over once it has its media.
    connect(&m_playUtil->isBuffering, &framework::ObservableBase::changed, this, &NextSongHandover::schedule);
    if (!m_player)
        return;
    // Every opened item reports its duration once it is open: a handover before would be
    // swept away by the open.
    connect(m_player, &PlayService::durationChanged, this, &NextSongHandover::schedule);
    connect(m_player, &PlayService::advanced, this, &NextSongHandover::onAdvanced);
}

int NextSongHandover::followingIndex(int queueSize, int currentIndex, qint64 playMode)
{
    if (queueSize <= 0)
        return -1;
    if (playMode == 2 && currentIndex >= 0 && currentIndex < queueSize)
        return currentIndex;
    return queueSize < currentIndex + 2 ? 0 : currentIndex + 1;
}

void NextSongHandover::setHeld(bool held)
{
    m_held = held;
    schedule();
}

void NextSongHandover::schedule()
{
    ++m_serial;
    m_pending.start();
}

QCoro::Task<> NextSongHandover::handOver()
{
    const QPointer<NextSongHandover> self(this);
    const quint64 serial = m_serial;
    const QList<PlayUtil::Entry> &queue = m_playUtil->currentPlayList();
    const int index = followingIndex(int(queue.size()), m_playUtil->currentPlayIndex(), m_playUtil->playMode());
    // Nothing open yet, or a load on its way that will open something else: the duration report
    // or the end of the load comes back here.
    if (!m_player || m_player->duration() <= 0 || m_playUtil->isBuffering())
        co_return;
    if (m_held || index < 0 || m_playUtil->currentSongId().isEmpty()) {
        m_handedSongId.clear();
        m_player->queueNext(QString());
        co_return;
    }
    const Song song = PlayUtil::songOfEntry(queue.at(index));
    auto resolving = m_playUtil->engineAddressOf(song);
    const QString address = co_await std::move(resolving);
    auto reading = SongInfoFile::read(song.songId);
    const std::optional<QJsonObject> info = co_await std::move(reading);
    if (!self || serial != m_serial || !m_player)
        co_return;
    if (address.isEmpty())
        s_log.fine(QStringLiteral("下一首没有可用的地址：") + song.songId);
    m_handedSongId = address.isEmpty() ? QString() : song.songId;
    m_player->queueNext(address, m_playUtil->sound()->loudness()->itemSound(info.value_or(QJsonObject())));
}

void NextSongHandover::onAdvanced()
{
    const QList<PlayUtil::Entry> &queue = m_playUtil->currentPlayList();
    const int index = followingIndex(int(queue.size()), m_playUtil->currentPlayIndex(), m_playUtil->playMode());
    if (index < 0)
        return;
    const Song song = PlayUtil::songOfEntry(queue.at(index));
    if (song.songId != m_handedSongId)
        s_log.fine(QStringLiteral("播放器接上的歌曲已不是下一首，改为播放：") + song.songId);
    // The load takes the player's item as opened when it is this song; otherwise it opens the
    // right one in its place.
    m_playUtil->play(song);
    m_playUtil->setCurrentPlayIndexOfPlayList(index);
}
