#include "audio_fixtures.h"
#include "local_http_server.h"
#include "test_main.h"

#include "service/play_service.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {
constexpr int ToneMs = 2000;
constexpr int LoadTimeoutMs = 10000;

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

// The real libmpv with the null audio output.
class PlayServiceTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_mp3;
    QString m_flac;
    LocalHttpServer m_server;
    PlayService *m_player = nullptr;

    QString writeFile(const QString &name, const QByteArray &data)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(data);
        return path;
    }

    void waitUntilLoaded(QSignalSpy &durations)
    {
        QTRY_VERIFY_WITH_TIMEOUT(durations.count() > 0, LoadTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(!m_player->isBuffering(), LoadTimeoutMs);
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("LUMORA_MPV_AO", "null");
        m_mp3 = lumora::fixtures::makeTaggedTone(m_dir.filePath(QStringLiteral("tone.mp3")),
                                                 {QStringLiteral("T"), {}, {}, {}, true}, ToneMs / 1000.0);
        m_flac = lumora::fixtures::makeTaggedTone(m_dir.filePath(QStringLiteral("tone.flac")),
                                                  {QStringLiteral("T"), {}, {}, {}, false}, ToneMs / 1000.0);
        QVERIFY(!m_mp3.isEmpty() && !m_flac.isEmpty());
        m_server.serve(QStringLiteral("/stream"), readAll(m_mp3));
        m_player = new PlayService(this);
        QVERIFY(m_player->init());
    }

    void playsToTheEndAndASeekThereStartsAgain_data()
    {
        QTest::addColumn<bool>("flac");
        QTest::newRow("mp3 with cover") << false;
        QTest::newRow("flac") << true;
    }

    void playsToTheEndAndASeekThereStartsAgain()
    {
        QFETCH(bool, flac);
        QSignalSpy durations(m_player, &PlayService::durationChanged);
        QSignalSpy buffering(m_player, &PlayService::bufferingChanged);
        QSignalSpy completed(m_player, &PlayService::completed);
        QSignalSpy failed(m_player, &PlayService::loadFailed);
        m_player->open(flac ? m_flac : m_mp3, true);
        QVERIFY(m_player->isBuffering());
        QVERIFY(m_player->isPlaying());
        waitUntilLoaded(durations);
        QVERIFY(qAbs(durations.last().first().toLongLong() - ToneMs) < 100);
        QTRY_VERIFY_WITH_TIMEOUT(m_player->position() > 300, LoadTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(completed.count(), 1, ToneMs + LoadTimeoutMs);
        QVERIFY(m_player->position() > ToneMs - 200);
        QVERIFY(m_player->isPlaying());
        QCOMPARE(failed.count(), 0);
        // Each value is reported only when it changes: buffering went true, then false, once.
        QCOMPARE(durations.count(), 1);
        QVERIFY(buffering.count() <= 2);

        // As repeat-one does it: a seek at the end plays the item again, with no play().
        m_player->seek(0);
        QTRY_VERIFY_WITH_TIMEOUT(m_player->position() < 500, LoadTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(m_player->position() > 600, LoadTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(completed.count(), 2, ToneMs + LoadTimeoutMs);
    }

    void opensPausedThenSeeksPlaysAndPauses()
    {
        m_player->stop();
        QSignalSpy durations(m_player, &PlayService::durationChanged);
        QSignalSpy playing(m_player, &PlayService::playingChanged);
        m_player->open(m_mp3);
        QVERIFY(!m_player->isPlaying());
        waitUntilLoaded(durations);
        QTest::qWait(300);
        QCOMPARE(m_player->position(), 0);

        // The null output reports a paused position up to its buffer length (0.2 s) early.
        m_player->seek(1200);
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(m_player->position() - 1200) < 250, LoadTimeoutMs);
        QTest::qWait(300);
        const qint64 settled = m_player->position();
        QTest::qWait(300);
        QCOMPARE(m_player->position(), settled);
        QVERIFY(qAbs(settled - 1200) < 250);

        m_player->play();
        QTRY_VERIFY_WITH_TIMEOUT(m_player->position() > 1400, LoadTimeoutMs);
        m_player->pause();
        QTest::qWait(500);
        const qint64 pausedAt = m_player->position();
        QTest::qWait(500);
        QCOMPARE(m_player->position(), pausedAt);
        QCOMPARE(playing.count(), 2);
        QCOMPARE(playing.at(0).first().toBool(), true);
        QCOMPARE(playing.at(1).first().toBool(), false);
    }

    // The program creates its player off the UI thread; whatever is asked before that ends waits
    // for it, and the player is usable at once or after the wait alike.
    void backgroundCreation_data()
    {
        QTest::addColumn<bool>("openAtOnce");
        QTest::newRow("open while creating") << true;
        QTest::newRow("open after creation") << false;
    }

    void backgroundCreation()
    {
        QFETCH(bool, openAtOnce);
        PlayService player;
        player.initInBackground();
        if (!openAtOnce)
            QTRY_VERIFY_WITH_TIMEOUT(player.isInitialised(), LoadTimeoutMs);
        player.open(m_mp3, true);
        QVERIFY(player.isInitialised());
        QTRY_VERIFY_WITH_TIMEOUT(player.position() > 300, LoadTimeoutMs);
    }

    // A seek asked while the item is still opening is applied once it has started, and stays
    // applied: the start of a paused item must not take it back to the beginning.
    void seekRightAfterOpenIsKept_data()
    {
        QTest::addColumn<bool>("play");
        QTest::newRow("playing") << true;
        QTest::newRow("paused") << false;
    }

    void seekRightAfterOpenIsKept()
    {
        QFETCH(bool, play);
        QSignalSpy durations(m_player, &PlayService::durationChanged);
        m_player->open(m_mp3, play);
        m_player->seek(1500);
        QTRY_VERIFY_WITH_TIMEOUT(m_player->position() >= 1250, LoadTimeoutMs);
        if (!play) {
            waitUntilLoaded(durations);
            QTest::qWait(300);
            QVERIFY(qAbs(m_player->position() - 1500) < 250);
        }
        m_player->stop();
    }

    // A following item of the same length still reports its duration: listeners wait for it.
    void everyOpenReportsItsDuration()
    {
        QSignalSpy durations(m_player, &PlayService::durationChanged);
        for (int i = 1; i <= 2; ++i) {
            m_player->open(m_mp3);
            QTRY_COMPARE_WITH_TIMEOUT(durations.count(), i, LoadTimeoutMs);
        }
    }

    void streamsOverHttp()
    {
        QSignalSpy durations(m_player, &PlayService::durationChanged);
        QSignalSpy buffered(m_player, &PlayService::bufferedChanged);
        m_player->open(m_server.url(QStringLiteral("/stream")).toString(), true);
        waitUntilLoaded(durations);
        QTRY_VERIFY_WITH_TIMEOUT(m_player->position() > 300, LoadTimeoutMs);
        QVERIFY(buffered.count() > 0);
        m_player->stop();
        QCOMPARE(m_player->position(), 0);
        QVERIFY(!m_player->isPlaying());
        QVERIFY(!m_player->isBuffering());
    }

    void itemsThatCannotBeOpenedAreReported_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("missing file") << m_dir.filePath(QStringLiteral("missing.mp3"));
        QTest::newRow("garbage") << writeFile(QStringLiteral("garbage.mp3"), QByteArray(65536, '\x5a'));
        QTest::newRow("truncated to its first bytes") << writeFile(QStringLiteral("cut.flac"), readAll(m_flac).left(64));
        QTest::newRow("HTTP 404") << m_server.url(QStringLiteral("/missing")).toString();
    }

    void withoutAPlayerEveryItemFails()
    {
        PlayService unstarted;
        QSignalSpy failed(&unstarted, &PlayService::loadFailed);
        unstarted.open(m_mp3, true);
        QCOMPARE(failed.count(), 1);
        QVERIFY(!unstarted.isBuffering());
        QVERIFY(!unstarted.isPlaying());
    }

    void itemsThatCannotBeOpenedAreReported()
    {
        QFETCH(QString, target);
        QSignalSpy failed(m_player, &PlayService::loadFailed);
        m_player->open(target, true);
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, LoadTimeoutMs);
        QVERIFY(!failed.first().first().toString().isEmpty());
        QVERIFY(!m_player->isBuffering());
        QVERIFY(!m_player->isPlaying());

        // The player is fine afterwards.
        QSignalSpy durations(m_player, &PlayService::durationChanged);
        m_player->open(m_mp3, true);
        waitUntilLoaded(durations);
        QCOMPARE(failed.count(), 1);
    }

    // Only the item opened last counts: a broken item replaced at once reports nothing.
    void aReplacedItemReportsNothing()
    {
        QSignalSpy failed(m_player, &PlayService::loadFailed);
        QSignalSpy durations(m_player, &PlayService::durationChanged);
        m_player->open(m_dir.filePath(QStringLiteral("missing.mp3")), true);
        m_player->open(m_flac, true);
        waitUntilLoaded(durations);
        QTRY_VERIFY_WITH_TIMEOUT(m_player->position() > 300, LoadTimeoutMs);
        QCOMPARE(failed.count(), 0);
        QCOMPARE(durations.count(), 1);
    }

    void volumeIsKeptWithinRange()
    {
        m_player->setVolume(35);
        QCOMPARE(m_player->volume(), 35.0);
        m_player->setVolume(140);
        QCOMPARE(m_player->volume(), 100.0);
        m_player->setVolume(-3);
        QCOMPARE(m_player->volume(), 0.0);
    }
};

LUMORA_TEST_MAIN(PlayServiceTest)
#include "play_service_test.moc"
