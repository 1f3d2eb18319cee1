#include "utils/play_util.h"

#include "platform/settings.h"
#include "service/play_service.h"

void PlayUtil::removeSongFromQueue(const QString &songId)
{
    QList<Entry> queue = m_currentPlayList;
    int index = m_currentPlayIndex;
    const auto isSong = [&songId](const Entry &entry) { return entry.value(QStringLiteral("songId")).toString() == songId; };
    if (songId == currentSongId()) {
        // Only the loaded entry goes: further entries of the song stay queued.
        if (index >= 0 && index + 1 < queue.size()) {
            queue.removeAt(index);
            loadInPlaceOfRemoved(queue.at(index));
        } else if (index >= 1 && index < queue.size()) {
            queue.removeAt(index);
            --index;
            loadInPlaceOfRemoved(queue.at(index));
        } else {
            showEmptyPlayer();
            queue.clear();
            index = -1;
        }
    } else {
        int removedBefore = 0;
        for (int i = int(queue.size()) - 1; i >= 0; --i) {
            if (!isSong(queue.at(i)))
                continue;
            queue.removeAt(i);
            if (i < index)
                ++removedBefore;
        }
        index -= removedBefore;
    }
    // Stored at once, so a restart does not bring the deleted song back.
    setCurrentPlayList(queue);
    setCurrentPlayIndexOfPlayList(index);
}

void PlayUtil::loadInPlaceOfRemoved(const Entry &entry)
{
    // The stored position belongs to the deleted song: the new one starts at its beginning.
    Settings::playProgress.set(0);
    if (isPlaying())
        play(songOfEntry(entry));
    else
        playHeld(songOfEntry(entry));
}

void PlayUtil::showEmptyPlayer()
{
    ++m_loadSerial; // a load still running must not bring its song back
    // Stopped also when paused, so a later play cannot resume what was loaded.
    if (m_player)
        m_player->stop();
    isPlaying.set(false);
    isBuffering.set(false);
    currentSongId.set(QString());
    songTitle.set(DefaultTitle);
    songArtist.set(UnknownArtist);
    songImg.set(QString());
    durationText.set(QString());
    Settings::playProgress.set(0);
}

void PlayUtil::setSongDeleted(const QString &songId, bool deleted)
{
    if (deleted)
        m_deletedSongIds.insert(songId);
    else
        m_deletedSongIds.remove(songId);
}
