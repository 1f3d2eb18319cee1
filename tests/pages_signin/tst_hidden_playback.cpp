#include "signin_fixture.h"

#include "app/main_window.h"
#include "app/window_operations.h"
#include "cached_songs.h"
#include "components/play/play_bar.h"
#include "components/play/play_progress_bar.h"
#include "framework/registry.h"
#include "pages/home/home_tray.h"
#include "service/play_service.h"
#include "test_main.h"
#include "utils/play_util.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>

#include <clocale>

using namespace signin::test;

namespace {
// Counts the paint events of the play bar and its children, and the timer events they receive.
class BarEvents : public QObject
{
public:
    explicit BarEvents(PlayBar *bar)
        : m_bar(bar)
    {
        qApp->installEventFilter(this);
    }

    int paints = 0;
    int timers = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint || event->type() == QEvent::Timer) {
            for (QObject *o = watched; o; o = o->parent()) {
                if (o == m_bar) {
                    ++(event->type() == QEvent::Paint ? paints : timers);
                    break;
                }
            }
        }
        return false;
    }

private:
    PlayBar *m_bar;
};
} // namespace

// Playing hidden in the tray: the home window's play bar stays still, without a repaint or a
// timer, while the song plays on, and the player reads the position a few times a second, not
// once per audio chunk; shown again, the bar catches up with the position. Shown on a short song,
// the thumb moves at the pace of its pixels.
class HiddenPlaybackTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<CloudFixture> m_cloud;
    QTemporaryDir m_audio;
    QJsonObject m_song;
    QJsonObject m_shortSong;

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("LUMORA_MPV_AO", "null");
        std::setlocale(LC_NUMERIC, "C");
        m_cloud = std::make_unique<CloudFixture>();
        forgetSignIn();
        m_cloud->storeSignedInWithDrive();
        QVERIFY(framework::registry().put(new PlayService, QString(), true)->init());
        // In the cache before the engine starts, which reads the cache's index once.
        m_song = lumora::fixtures::cacheSong(m_audio.path(), QStringLiteral("hidden"), 60.0);
        m_shortSong = lumora::fixtures::cacheSong(m_audio.path(), QStringLiteral("short"), 8.0);
    }

    void cleanupTestCase()
    {
        HomeTray::overrideAvailability(std::nullopt);
        m_cloud.reset();
    }

    void hiddenPlayBarNeitherPaintsNorFollowsThePosition()
    {
        HomeTray::overrideAvailability(true);
        WindowFixture w(QStringLiteral("/home"));
        QTRY_VERIFY(framework::registry().find<PlayUtil>());
        PlayUtil *engine = framework::registry().find<PlayUtil>();
        auto *bar = w.window()->findChild<PlayBar *>();
        QVERIFY(bar);
        QSlider *slider = bar->progressBar()->positionSlider();
        engine->startNewQueue({m_song}, 0);
        QTRY_VERIFY_WITH_TIMEOUT(engine->isPlaying() && engine->position() > 1000, 30000);

        BarEvents events(bar);
        QTRY_VERIFY_WITH_TIMEOUT(events.paints > 0, 10000);

        w.window()->close();
        QVERIFY(!w.window()->isVisible());
        QCoreApplication::processEvents();
        events.paints = events.timers = 0;
        const int shownValue = slider->value();
        const qint64 hiddenAt = engine->position();
        QSignalSpy reports(framework::registry().find<PlayService>(), &PlayService::positionChanged);
        QElapsedTimer clock;
        clock.start();
        QTRY_VERIFY_WITH_TIMEOUT(engine->position() > hiddenAt + 3000, 30000);
        QCOMPARE(events.paints, 0);
        QCOMPARE(events.timers, 0);
        // The usual pace, 4 a second (the audio output asks for data about 40 times a second).
        QVERIFY2(reports.size() <= clock.elapsed() / PlayService::PositionPaceMs + 2,
                 qPrintable(QStringLiteral("%1 reports in %2 ms").arg(reports.size()).arg(clock.elapsed())));
        QCOMPARE(slider->value(), shownValue);

        WindowOperations::bringToFront();
        QTRY_VERIFY_WITH_TIMEOUT(events.paints > 0, 10000);
        QVERIFY(slider->value() >= hiddenAt + 3000);
    }

    void shortSongThumbMovesAtThePaceOfItsPixels()
    {
        WindowFixture w(QStringLiteral("/home"));
        QTRY_VERIFY(framework::registry().find<PlayUtil>());
        PlayUtil *engine = framework::registry().find<PlayUtil>();
        QSlider *slider = w.window()->findChild<PlayBar *>()->progressBar()->positionSlider();
        engine->startNewQueue({m_shortSong}, 0);
        // The song before may still play for a moment: its duration tells them apart.
        QTRY_VERIFY_WITH_TIMEOUT(engine->duration() > 0 && engine->duration() < 10000 && engine->isPlaying()
                                     && engine->position() > 500,
                                 30000);
        QTRY_VERIFY_WITH_TIMEOUT(slider->maximum() > 0 && slider->maximum() < 10000, 10000);
        // 8 s over a slider hundreds of pixels wide: a pixel in well under the usual pace.
        QVERIFY2(slider->maximum() / slider->width() < PlayService::PositionPaceMs / 4,
                 qPrintable(QStringLiteral("%1 ms over %2 px").arg(slider->maximum()).arg(slider->width())));
        int moves = 0;
        connect(slider, &QSlider::valueChanged, this, [&moves] { ++moves; });
        const qint64 from = engine->position();
        QTRY_VERIFY_WITH_TIMEOUT(engine->position() > from + 2000, 30000);
        // At the usual pace the thumb would move 8 times in these 2 s.
        QVERIFY2(moves >= 20, qPrintable(QStringLiteral("the thumb moved %1 times in 2 s").arg(moves)));
    }
};

LUMORA_TEST_MAIN(HiddenPlaybackTest)
#include "tst_hidden_playback.moc"
