/*
 * Works through a queue of songs with a single coroutine. Each song is measured on the worker
 * pool, its values are merged into its information file, the album values are recomputed from the
 * files naming the same album, and the result is announced. Enqueuing starts the coroutine only
 * when none is running; otherwise its loop reaches the new song later. The coroutine can outlive
 * the object, so it looks at a guarded pointer before it touches members again after a wait.
 */
#include "utils/play/loudness_measuring.h"

#include "platform/audio_tags.h"
#include "platform/logger.h"
#include "platform/tag_reader.h"
#include "service/loudness_meter.h"
#include "service/play_service.h"
#include "utils/play/song_info_file.h"

#include <QCoroFuture>
#include <QCoroSignal>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>

namespace {
const Logger s_log("LoudnessMeasuring");
// A song silent throughout has no integrated loudness; it is kept as the meter's floor.
constexpr double SilentLufs = -70.0;

struct Measurement
{
    std::optional<MeasuredLoudness> loudness;
    QString album;
    QString error;
};

Measurement measure(const QString &file)
{
    Measurement measured;
    measured.loudness = LoudnessMeter::measure(file, &measured.error);
    // Tags are read only after a successful measurement. Without readable tags the album stays
    // empty and the song is stored on its own.
    if (const std::optional<AudioTags> tags = measured.loudness ? TagReader::readTags(file) : std::nullopt)
        measured.album = LoudnessMeasuring::albumOf(*tags);
    return measured;
}
} // namespace

QString LoudnessMeasuring::albumOf(const AudioTags &tags)
{
    if (tags.album.isEmpty())
        return {};
    // The separator character keeps "AB" by "C" apart from "A" by "BC". Without an album artist
    // the song's own artists stand in, so tracks of one album with differing artists form separate
    // groups.
    return tags.album + u'\x1f' + (tags.albumArtist.isEmpty() ? tags.artistText() : tags.albumArtist);
}

LoudnessMeasuring::LoudnessMeasuring(PlayService *player, QObject *parent)
    : QObject(parent)
    , m_player(player)
{
    m_worker.setMaxThreadCount(1);
    m_worker.setThreadPriority(QThread::IdlePriority);
}

LoudnessMeasuring::~LoudnessMeasuring()
{
    // A measurement under way finishes before its pool goes.
    m_worker.waitForDone();
}

QJsonObject LoudnessMeasuring::albumValues(const QList<QJsonObject> &songs)
{
    double energy = 0;
    double peak = 0;
    for (const QJsonObject &song : songs) {
        const QJsonValue lufs = song.value(LoudnessKey);
        if (!lufs.isDouble())
            return {};
        // LUFS is logarithmic, so the mean is taken over powers: -10 and -20 become 0.1 and 0.01,
        // whose mean 0.055 is about -12.6 LUFS. The division below needs at least one song;
        // updateGroup calls this only with a non-empty group.
        energy += std::pow(10.0, lufs.toDouble() / 10.0);
        peak = std::max(peak, song.value(PeakKey).toDouble());
    }
    return {{AlbumLoudnessKey, 10.0 * std::log10(energy / songs.size())}, {AlbumPeakKey, peak}};
}

void LoudnessMeasuring::enqueue(const QString &songId, const QString &file)
{
    // An id stays in the map until its measurement ends, so the song under way counts as queued
    // too, and the first file given for it is kept.
    if (m_files.contains(songId))
        return;
    m_queue.append(songId);
    m_files.insert(songId, file);
    if (!m_draining)
        drain();
}

QCoro::Task<> LoudnessMeasuring::drain()
{
    const QPointer<LoudnessMeasuring> self(this);
    m_draining = true;
    while (!m_queue.isEmpty()) {
        auto settling = untilPlayerSettled();
        co_await std::move(settling);
        if (!self)
            co_return;
        // The song stays at the head while it is measured. New songs are only appended, so the
        // removal below still hits this one.
        const QString songId = m_queue.first();
        const QString file = m_files.value(songId);
        QFuture<Measurement> measuring = QtConcurrent::run(&m_worker, &measure, file);
        const auto [loudness, album, error] = co_await std::move(measuring);
        if (!self)
            co_return;
        m_queue.removeFirst();
        m_files.remove(songId);
        if (!loudness) {
            s_log.warning(QStringLiteral("无法测量歌曲响度：%1：%2").arg(songId, error));
            continue;
        }
        // JSON has no infinity, and albumValues needs a number from each song of the album.
        const double lufs = std::isfinite(loudness->integratedLufs) ? loudness->integratedLufs : SilentLufs;
        QJsonObject values{{LoudnessKey, lufs}, {PeakKey, loudness->samplePeak}};
        if (!album.isEmpty())
            values.insert(AlbumKey, album);
        s_log.fine(QStringLiteral("歌曲响度：%1：%2 LUFS，峰值 %3").arg(songId).arg(lufs).arg(loudness->samplePeak));
        // This must be finished before the group update, which finds the album's songs by reading
        // the files and would otherwise miss this one.
        auto saving = SongInfoFile::update(songId, values, SongInfoFile::Priority::Background);
        co_await std::move(saving);
        if (!album.isEmpty()) {
            auto albumSaving = SongInfoFile::updateGroup(AlbumKey, album, &albumValues, SongInfoFile::Priority::Background);
            const QJsonObject albumMeasured = co_await std::move(albumSaving);
            // Stays empty while a song of the album has no loudness yet; the signal then carries
            // the song's own values only.
            for (auto it = albumMeasured.begin(); it != albumMeasured.end(); ++it)
                values.insert(it.key(), it.value());
        }
        if (!self)
            co_return;
        Q_EMIT measured(songId, values);
    }
    m_draining = false;
}

QCoro::Task<> LoudnessMeasuring::untilPlayerSettled()
{
    const QPointer<LoudnessMeasuring> self(this);
    // Looked at again each second too, so a player that goes away never leaves this waiting.
    while (self && m_player && m_player->isBuffering()) {
        auto settling = qCoro(m_player.data(), &PlayService::bufferingChanged, std::chrono::seconds(1));
        co_await std::move(settling);
    }
}
