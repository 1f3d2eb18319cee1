#include "platform/settings.h"
#include "service/play_service.h"
#include "utils/play/equalizer.h"
#include "utils/play/output_device.h"
#include "utils/play/sound_state.h"
#include "utils/play_util.h"

#include "audio_fixtures.h"
#include "cached_songs.h"
#include "null_sink_recorder.h"
#include "recording_toasts.h"
#include "test_main.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <clocale>
#include <cmath>
#include <numbers>

namespace {
constexpr int TimeoutMs = 60000;
// Two tones five octaves apart, each at the centre of a band.
constexpr int LowHz = 125;
constexpr int LowBand = 2;
constexpr int HighHz = 4000;
constexpr int HighBand = 7;

// The level in dB (full scale 0) of one frequency in frames [from, from + count).
double levelDb(const QVector<qint16> &frames, qsizetype from, qsizetype count, int hz)
{
    const double step = 2.0 * std::numbers::pi * hz / NullSinkRecorder::Rate;
    double re = 0;
    double im = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const double sample = frames.at(from + i) / 32768.0;
        re += sample * std::cos(step * double(i));
        im += sample * std::sin(step * double(i));
    }
    const double amplitude = 2.0 * std::hypot(re, im) / double(count);
    return 20.0 * std::log10(std::max(amplitude, 1e-9));
}

// The recording from the song's first sample on: the sink gives exact zeros before it.
QVector<qint16> fromFirstSound(const QVector<qint16> &frames)
{
    const auto first = std::find_if(frames.cbegin(), frames.cend(), [](qint16 s) { return s != 0; });
    return QVector<qint16>(first, frames.cend());
}
} // namespace

// What the equalizer and the choice of device do to what reaches the sound server, recorded
// from a null sink.
class SoundOutputTest : public QObject
{
    Q_OBJECT
    QTemporaryDir m_audio;
    NullSinkRecorder m_sink;
    RecordingToasts m_toasts;
    PlayService *m_player = nullptr;
    PlayUtil *m_playUtil = nullptr;
    PlayUtil::Entry m_chord;
    PlayUtil::Entry m_shortChord;

    Equalizer *equalizer() const { return m_playUtil->sound()->equalizer(); }
    OutputDevice *device() const { return m_playUtil->sound()->outputDevice(); }

    // Plays the chord from its start until it has played `ms`.
    void playChord(qint64 ms)
    {
        QSignalSpy opened(m_player, &PlayService::durationChanged);
        m_playUtil->startNewQueue({m_chord}, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!opened.isEmpty(), TimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(m_playUtil->isPlaying() && m_playUtil->position() >= ms, TimeoutMs);
    }

    // Records from silence: what played before has died away.
    void recordChord(qint64 ms)
    {
        if (m_playUtil->isPlaying())
            m_playUtil->playOrPause();
        QTest::qWait(300);
        QVERIFY(m_sink.record());
        playChord(ms);
        m_sink.stopRecording();
    }

    // The high tone's level over the low one's, `seconds` into the recorded song.
    double highOverLow(const QVector<qint16> &song, double seconds) const
    {
        const qsizetype from = qsizetype(seconds * NullSinkRecorder::Rate);
        const qsizetype count = NullSinkRecorder::Rate / 5;
        if (song.size() < from + count)
            return qQNaN();
        return levelDb(song, from, count, HighHz) - levelDb(song, from, count, LowHz);
    }

    bool listed(const QString &name) const
    {
        return std::any_of(device()->devices().cbegin(), device()->devices().cend(),
                           [&name](const PlayService::AudioDevice &each) { return each.name == name; });
    }

private Q_SLOTS:
    void initTestCase()
    {
        std::setlocale(LC_NUMERIC, "C");
        if (!m_sink.start())
            QSKIP("no PulseAudio server to record from");
        storage().open(SettingsStore::defaultFilePath());
        const QString file = m_audio.filePath(QStringLiteral("chord.wav"));
        QVERIFY(lumora::fixtures::makeChord(file, 8.0, {LowHz, HighHz}, 0.5));
        m_chord = lumora::fixtures::cacheAudioFile(file, QStringLiteral("chord"));
        const QString shortFile = m_audio.filePath(QStringLiteral("short.wav"));
        // At another rate: the player rebuilds its filters for the next song.
        QVERIFY(lumora::fixtures::makeChord(shortFile, 1.5, {LowHz, HighHz}, 0.5, 44100));
        m_shortChord = lumora::fixtures::cacheAudioFile(shortFile, QStringLiteral("short"));
        m_player = new PlayService;
        QVERIFY(m_player->init());
        m_playUtil = new PlayUtil(m_player);
        m_playUtil->onInit();
    }

    void cleanupTestCase()
    {
        delete m_playUtil;
        delete m_player;
    }

    // Switched on and off again, the equalizer leaves no trace: the same samples as before it
    // was ever used.
    void offIsBitIdentical()
    {
        recordChord(700);
        const QVector<qint16> before = fromFirstSound(m_sink.frames());
        equalizer()->choosePreset(QStringLiteral("摇滚"));
        equalizer()->setEnabled(true);
        recordChord(700);
        const QVector<qint16> equalized = fromFirstSound(m_sink.frames());
        equalizer()->setEnabled(false);
        recordChord(700);
        const QVector<qint16> after = fromFirstSound(m_sink.frames());
        const qsizetype compared = NullSinkRecorder::Rate / 2;
        QVERIFY(before.size() > compared && after.size() > compared && equalized.size() > compared);
        QVERIFY(before.first(compared) == after.first(compared));
        QVERIFY(before.first(compared) != equalized.first(compared));
    }

    // A band moved while the song plays changes its tone by the band's gain, relative to a tone
    // five octaves away; the next song starts with the curve as it was left.
    void bandChangeChangesItsTone_data()
    {
        QTest::addColumn<int>("band");
        QTest::addColumn<double>("gain");
        QTest::addColumn<double>("expectedDb");
        QTest::newRow("high cut") << HighBand << -9.0 << -9.0;
        QTest::newRow("low boost") << LowBand << 12.0 << -12.0;
    }

    void bandChangeChangesItsTone()
    {
        QFETCH(int, band);
        QFETCH(double, gain);
        QFETCH(double, expectedDb);
        equalizer()->choosePreset(Equalizer::CustomName);
        for (int each = 0; each < Equalizer::BandCount; ++each)
            equalizer()->setGain(each, 0);
        equalizer()->setEnabled(true);
        QVERIFY(m_sink.record());
        playChord(1000);
        equalizer()->setGain(band, gain);
        const qint64 changedAt = m_playUtil->position();
        QTRY_VERIFY_WITH_TIMEOUT(m_playUtil->position() >= changedAt + 1500, TimeoutMs);
        m_sink.stopRecording();
        const QVector<qint16> song = fromFirstSound(m_sink.frames());
        const double flat = highOverLow(song, 0.3);
        const double changed = highOverLow(song, double(song.size()) / NullSinkRecorder::Rate - 0.4);
        QVERIFY2(std::abs(flat) < 0.5, qPrintable(QString::number(flat)));
        QVERIFY2(std::abs(changed - flat - expectedDb) < 1.0, qPrintable(QString::number(changed - flat)));

        recordChord(700);
        const double reopened = highOverLow(fromFirstSound(m_sink.frames()), 0.3);
        QVERIFY2(std::abs(reopened - expectedDb) < 1.0, qPrintable(QString::number(reopened)));
        equalizer()->setEnabled(false);
    }

    // The next song, joined without a gap, is filtered with the curve as moved during the song
    // before, not as it was when that song opened.
    void nextSongKeepsAMovedCurve()
    {
        equalizer()->choosePreset(Equalizer::CustomName);
        for (int each = 0; each < Equalizer::BandCount; ++each)
            equalizer()->setGain(each, 0);
        equalizer()->setEnabled(true);
        QSignalSpy advanced(m_player, &PlayService::advanced);
        m_playUtil->startNewQueue({m_shortChord, m_chord}, 0);
        QTRY_VERIFY_WITH_TIMEOUT(m_playUtil->currentSongId() == QStringLiteral("short") && m_playUtil->position() >= 300,
                                 TimeoutMs);
        equalizer()->setGain(HighBand, -9);
        QTRY_VERIFY_WITH_TIMEOUT(!advanced.isEmpty(), TimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(m_playUtil->position() >= 1000, TimeoutMs);
        QVERIFY(m_sink.record());
        QTest::qWait(500);
        m_sink.stopRecording();
        const double heard = highOverLow(m_sink.frames(), 0.1);
        QVERIFY2(std::abs(heard + 9.0) < 1.0, qPrintable(QString::number(heard)));
        equalizer()->setEnabled(false);
    }

    // The device list holds the null sink; moving to another device and back mid-song plays on.
    void switchDeviceMidSong()
    {
        QTRY_VERIFY_WITH_TIMEOUT(listed(NullSinkRecorder::deviceName(m_sink.sinkName())), TimeoutMs);
        QCOMPARE(device()->devices().first().name, QString());
        const int spare = m_sink.plugSink(QStringLiteral("spare"));
        QVERIFY(spare >= 0);
        const QString spareName = NullSinkRecorder::deviceName(QStringLiteral("spare"));
        QTRY_VERIFY_WITH_TIMEOUT(listed(spareName), TimeoutMs);

        playChord(500);
        device()->choose(spareName);
        QCOMPARE(Settings::outputDevice.get(), spareName);
        const qint64 switchedAt = m_playUtil->position();
        QTRY_VERIFY_WITH_TIMEOUT(m_playUtil->position() >= switchedAt + 1000, TimeoutMs);
        QVERIFY(m_sink.record());
        QTest::qWait(500);
        m_sink.stopRecording();
        QCOMPARE(m_sink.countBetween(-0.001, 0.001), m_sink.frames().size()); // nothing on this sink

        device()->choose(NullSinkRecorder::deviceName(m_sink.sinkName()));
        QVERIFY(m_sink.record());
        QTRY_VERIFY_WITH_TIMEOUT(m_playUtil->position() >= switchedAt + 2000, TimeoutMs);
        m_sink.stopRecording();
        QVERIFY(m_sink.countBetween(-0.001, 0.001) < m_sink.frames().size() / 2);
        QVERIFY(m_playUtil->isPlaying());
        QVERIFY(m_sink.unplugSink(spare));
    }

    // Unplugged while chosen: the system's device plays on, the listener is told, and the
    // choice goes back to following the system.
    void vanishedDeviceFallsBack()
    {
        const int spare = m_sink.plugSink(QStringLiteral("spare2"));
        QVERIFY(spare >= 0);
        const QString spareName = NullSinkRecorder::deviceName(QStringLiteral("spare2"));
        QTRY_VERIFY_WITH_TIMEOUT(listed(spareName), TimeoutMs);
        playChord(300);
        device()->choose(spareName);
        QTest::qWait(300);
        m_toasts.texts.clear();
        QVERIFY(m_sink.unplugSink(spare));
        QTRY_COMPARE_WITH_TIMEOUT(device()->chosen(), QString(), TimeoutMs);
        QCOMPARE(Settings::outputDevice.get(), QString());
        QCOMPARE(m_toasts.texts.size(), 1);
        QVERIFY2(m_toasts.texts.first().contains(QStringLiteral("已改用系统默认设备")), qPrintable(m_toasts.texts.first()));
        QVERIFY(m_sink.record());
        const qint64 at = m_playUtil->position();
        QTRY_VERIFY_WITH_TIMEOUT(m_playUtil->position() >= at + 700, TimeoutMs);
        m_sink.stopRecording();
        QVERIFY(m_sink.countBetween(-0.001, 0.001) < m_sink.frames().size() / 2);
    }
};

LUMORA_TEST_MAIN(SoundOutputTest)
#include "sound_output_test.moc"
