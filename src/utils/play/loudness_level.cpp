/*
 * Decides how much louder or quieter each song plays. Mode and preamp go to the engine as options
 * that govern tagged songs, while untagged songs get a gain computed here from their measured
 * values. The loaded song's id, information and cached file are kept together, so that a mode
 * change, freshly read tags or a finished measurement can take effect during playback. Measuring
 * itself is queued elsewhere and reports back through a signal.
 */
#include "utils/play/loudness_level.h"

#include "platform/audio_tags.h"
#include "platform/settings.h"
#include "service/play_service.h"
#include "utils/play/loudness_measuring.h"
#include "utils/play/song_info_file.h"

#include <algorithm>
#include <cmath>

namespace {
// Set in a song's information file once its tags were found to carry gains: it is not measured.
const QString TaggedKey = QStringLiteral("loudnessTagged");
// Songs quieter than this throughout (silence) get no gain.
constexpr double QuietestLufs = -70.0;
} // namespace

const QList<std::pair<LoudnessLevel::Mode, QString>> &LoudnessLevel::modeChoices()
{
    static const QList<std::pair<Mode, QString>> choices{
        {Off, QStringLiteral("关闭")}, {ByTrack, QStringLiteral("按单曲")}, {ByAlbum, QStringLiteral("按专辑")}};
    return choices;
}

LoudnessLevel::LoudnessLevel(PlayService *player, QObject *parent)
    : QObject(parent)
    , m_player(player)
    , m_measuring(new LoudnessMeasuring(player, this))
{
    connect(m_measuring, &LoudnessMeasuring::measured, this, &LoudnessLevel::onMeasured);
}

void LoudnessLevel::restore()
{
    const qint64 stored = Settings::loudnessMode.get();
    // The mode later indexes an array in apply, so a stored value outside the enum is replaced by
    // Off.
    mode.set(stored >= Off && stored <= ByAlbum ? stored : Off);
    preampDb.set(std::clamp(Settings::loudnessPreampDb.get(), MinPreampDb, MaxPreampDb));
    apply();
}

void LoudnessLevel::setMode(qint64 value)
{
    if (value < Off || value > ByAlbum)
        return;
    mode.set(value);
    Settings::loudnessMode.set(value);
    apply();
    // While the mode was Off the loaded song was not queued, so that is made up for here. Without
    // a cached file the call returns at once.
    measureIfNeeded(m_songId, m_songLoudness, m_songFile);
}

void LoudnessLevel::setPreampDb(double value)
{
    if (!std::isfinite(value))
        value = 0.0;
    value = std::clamp(value, MinPreampDb, MaxPreampDb);
    preampDb.set(value);
    Settings::loudnessPreampDb.set(value);
    apply();
}

// The file path is cleared because it belonged to the previous song; keeping it could measure that
// file under the new id.
void LoudnessLevel::songLoaded(const QString &songId, const QJsonObject &info)
{
    m_songId = songId;
    m_songLoudness = info;
    m_songFile.clear();
}

void LoudnessLevel::measureIfNeeded(const QString &songId, const QJsonObject &info, const QString &cachedFile)
{
    // Remembered before the checks below, even with the mode Off, so that setMode can still queue
    // the song later.
    if (songId == m_songId)
        m_songFile = cachedFile;
    if (mode() == Off || cachedFile.isEmpty() || info.value(TaggedKey).toBool()
        || info.value(LoudnessMeasuring::LoudnessKey).isDouble())
        return;
    m_measuring->enqueue(songId, cachedFile);
}

void LoudnessLevel::tagsRead(const QString &songId, const AudioTags &tags, const QString &cachedFile)
{
    const bool tagged = !tags.loudness.isEmpty();
    const QString album = LoudnessMeasuring::albumOf(tags);
    QJsonObject found;
    if (tagged)
        found.insert(TaggedKey, true);
    else if (!album.isEmpty())
        found.insert(LoudnessMeasuring::AlbumKey, album); // its album waits for its measure
    // The loaded song's copy is updated too, since the stored file is not read again here and the
    // measuring check below relies on this copy.
    if (songId == m_songId) {
        for (auto it = found.begin(); it != found.end(); ++it)
            m_songLoudness.insert(it.key(), it.value());
    }
    if (!found.isEmpty())
        SongInfoFile::update(songId, found, SongInfoFile::Priority::Background);
    if (!tagged)
        measureIfNeeded(songId, songId == m_songId ? m_songLoudness : found, cachedFile);
}

// An empty result means no gain from here: the mode is Off or the song has no measurement. A
// tagged song is not queued for measuring, which leaves its level to the engine.
PlayService::ItemSound LoudnessLevel::itemSound(const QJsonObject &info) const
{
    if (mode() == Off || !info.value(LoudnessMeasuring::LoudnessKey).isDouble())
        return {};
    return {measuredGainDb(info, preampDb(), Mode(mode()))};
}

// With a loudness of -24, no preamp and a peak of 0.8, the wanted gain is -18 + 24 = 6 dB, but the
// peak leaves only about 1.94 dB, so 1.94 is returned. A song at -10 with the same peak gets -8
// dB, well below that limit. Without a known peak the gain is not limited.
double LoudnessLevel::measuredGainDb(const QJsonObject &info, double preampDb, Mode mode)
{
    // By album once the album's values are known; by the song's own until then.
    const bool byAlbum = mode == ByAlbum && info.value(LoudnessMeasuring::AlbumLoudnessKey).isDouble();
    // Loudness and peak are both taken from the album or both from the song, because a limit from
    // one does not fit a gain from the other.
    const QJsonValue loudness = info.value(byAlbum ? LoudnessMeasuring::AlbumLoudnessKey : LoudnessMeasuring::LoudnessKey);
    if (!loudness.isDouble() || loudness.toDouble() <= QuietestLufs)
        return 0.0;
    const double gain = TargetLufs - loudness.toDouble() + preampDb;
    const double peak = info.value(byAlbum ? LoudnessMeasuring::AlbumPeakKey : LoudnessMeasuring::PeakKey).toDouble();
    // The loudest sample stays at or below full scale.
    const double headroom = peak > 0 ? -20.0 * std::log10(peak) : gain;
    return std::min(gain, headroom);
}

void LoudnessLevel::onMeasured(const QString &songId, const QJsonObject &values)
{
    // Only the loaded song can change while playing; results for other songs are ignored here.
    if (songId != m_songId)
        return;
    // The loaded song plays at its level from now on.
    for (auto it = values.begin(); it != values.end(); ++it)
        m_songLoudness.insert(it.key(), it.value());
    applySongGain();
}

void LoudnessLevel::apply()
{
    if (!m_player)
        return;
    // In the order of the Mode values, which serve as the index.
    static const char *const EngineModes[] = {"no", "track", "album"};
    m_player->setEngineOption("replaygain", QString::fromLatin1(EngineModes[mode()]));
    m_player->setEngineOption("replaygain-preamp", QString::number(preampDb(), 'f', 2));
    // The engine lowers a tagged song's gain so that its tagged peak does not clip.
    m_player->setEngineOption("replaygain-clip", QStringLiteral("no"));
    applySongGain();
}

// Reads the gain afresh from the loaded song's information, so it is called after the mode, the
// preamp or that information has changed.
void LoudnessLevel::applySongGain()
{
    if (m_player)
        m_player->setItemGain(loadedSongSound().gainDb);
}
