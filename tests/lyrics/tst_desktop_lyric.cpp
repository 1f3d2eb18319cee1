#include "components/desktop_lyric/desktop_lyric_controller.h"
#include "components/desktop_lyric/desktop_lyric_controls.h"
#include "components/desktop_lyric/desktop_lyric_text.h"
#include "components/desktop_lyric/desktop_lyric_toggle.h"
#include "components/desktop_lyric/desktop_lyric_window.h"
#include "components/play/play_bar.h"
#include "framework/registry.h"
#include "framework/ui/icon_button.h"
#include "platform/settings.h"
#include "platform/x11_connection.h"
#include "service/play_service.h"
#include "utils/play/song_info_file.h"
#include "utils/play_util.h"

#include "cached_songs.h"
#include "recording_toasts.h"
#include "test_main.h"

#include <QAccessible>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <clocale>

namespace {
// Lines every 1.5 s; the first two sung word by word.
const QString Lyric = QStringLiteral("[00:00.50]<00:00.50>第一<00:01.00>行\n"
                                     "[00:02.00]<00:02.00>第二<00:02.80>行<00:03.20>\n"
                                     "[00:03.50]第三行\n[00:05.00]第四行\n[00:06.50]第五行\n[00:08.00]第六行");

// Real pointer input through the X server, as a user's mouse gives it.
void xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 30000))
        qWarning("xdotool %s did not finish", qPrintable(arguments.join(u' ')));
}

void pointAt(QPoint global)
{
    xdotool({ QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()) });
}

void clickAt(QPoint global)
{
    xdotool({ QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
        QStringLiteral("click"), QStringLiteral("1") });
}

QString accessibleName(QWidget *widget)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

QStringList netWmStates(QWidget *window)
{
    xcb_connection_t *connection = x11Connection();
    const auto atom = [connection](const char *name) {
        xcb_intern_atom_reply_t *reply
            = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(qstrlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : XCB_ATOM_NONE;
        std::free(reply);
        return value;
    };
    xcb_get_property_reply_t *reply = xcb_get_property_reply(connection,
        xcb_get_property(connection, 0, xcb_window_t(window->winId()), atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 32),
        nullptr);
    QStringList names;
    const auto *atoms = reply ? static_cast<const xcb_atom_t*>(xcb_get_property_value(reply)) : nullptr;
    for (int i = 0; reply && i < xcb_get_property_value_length(reply) / 4; ++i) {
        xcb_get_atom_name_reply_t *name
            = xcb_get_atom_name_reply(connection, xcb_get_atom_name(connection, atoms[i]), nullptr);
        if (name)
            names.append(QString::fromLatin1(xcb_get_atom_name_name(name), xcb_get_atom_name_name_length(name)));
        std::free(name);
    }
    std::free(reply);
    return names;
}

// A window of another program under the lyric window: it records the presses it gets.
class PressRecorder : public QWidget
{
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

// Counts the paints of a widget.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};
} // namespace

// The desktop lyric window on a real X server: switched from the play bar, following the song,
// letting clicks through while locked, coming back where it was, and idle while hidden.
class DesktopLyricTest : public QObject
{
    Q_OBJECT
    QTemporaryDir m_audio;
    RecordingToasts m_toasts;
    PlayService *m_player = nullptr;
    PlayUtil *m_engine = nullptr;
    DesktopLyricController *m_lyric = nullptr;

    DesktopLyricWindow *shownWindow()
    {
        if (!m_lyric->isShown())
            m_lyric->setShown(true);
        DesktopLyricWindow *window = m_lyric->window();
        return window && QTest::qWaitForWindowExposed(window) ? window : nullptr;
    }

    // The controls show while the pointer is over the window.
    void hover(DesktopLyricWindow *window, QPoint at)
    {
        pointAt(window->mapToGlobal(QPoint(-20, -20)));
        pointAt(window->mapToGlobal(at));
        QTRY_VERIFY_WITH_TIMEOUT(window->controls()->isVisible() || window->unlockButton()->isVisible(), 10000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("LUMORA_MPV_AO", "null");
        std::setlocale(LC_NUMERIC, "C");
        storage().open(SettingsStore::defaultFilePath());
        m_player = framework::registry().put(new PlayService, QString(), true);
        QVERIFY(m_player->init());
        const PlayUtil::Entry entry = lumora::fixtures::cacheSong(m_audio.path(), QStringLiteral("s0"), 40.0);
        QCoro::waitFor(SongInfoFile::update(QStringLiteral("s0"), QJsonObject { { "lyric", Lyric } }));
        m_engine = framework::registry().put(new PlayUtil(m_player), QString(), true);
        m_lyric = framework::registry().put(new DesktopLyricController(m_engine), QString(), true);
        QCoro::waitFor(m_engine->initHotKeyFromStorage());
        m_engine->startNewQueue({ entry }, 0);
        QTRY_VERIFY_WITH_TIMEOUT(m_engine->isPlaying(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(m_engine->lyricModel()->lines().size(), 6, 30000);
    }

    void playBarSwitchShowsTheWindowAndRemembersIt()
    {
        PlayBar bar(m_engine);
        bar.resize(900, 72);
        bar.move(0, 700);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        auto *toggle = bar.findChild<DesktopLyricToggle*>();
        QVERIFY(toggle && toggle->isVisible());
        QCOMPARE(toggle->text(), QStringLiteral("词"));

        QTest::mouseClick(toggle, Qt::LeftButton, {}, toggle->rect().center());
        DesktopLyricWindow *window = m_lyric->window();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(toggle->isChecked());
        QCOMPARE(Settings::desktopLyricShown.get(), true);
        const Qt::WindowFlags flags = window->windowFlags();
        QVERIFY(flags.testFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus));
        QVERIFY(window->testAttribute(Qt::WA_TranslucentBackground));
        const QStringList states = netWmStates(window);
        QVERIFY2(states.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")), qPrintable(states.join(u' ')));
        QVERIFY(states.contains(QStringLiteral("_NET_WM_STATE_ABOVE")));

        // A click on it does not take the keyboard from where it was.
        clickAt(window->mapToGlobal(QPoint(window->width() / 2, window->height() - 10)));
        QTest::qWait(300);
        QVERIFY(QGuiApplication::focusWindow() != window->windowHandle());

        QTest::mouseClick(toggle, Qt::LeftButton, {}, toggle->rect().center());
        QTRY_VERIFY(!window->isVisible());
        QVERIFY(!toggle->isChecked());
        QCOMPARE(Settings::desktopLyricShown.get(), false);
    }

    void accessibleNameFollowsTheSongWithoutWordTags()
    {
        DesktopLyricWindow *window = shownWindow();
        QVERIFY(window);
        m_engine->seek(0);
        if (!m_engine->isPlaying())
            m_engine->playOrPause();
        for (const QString &line :
            { QStringLiteral("第一行"), QStringLiteral("第二行"), QStringLiteral("第三行"), QStringLiteral("第四行") })
            QTRY_COMPARE_WITH_TIMEOUT(accessibleName(window), line, 15000);
    }

    void lockedItLetsClicksThroughExceptItsCorner()
    {
        DesktopLyricWindow *window = shownWindow();
        QVERIFY(window);
        PressRecorder beneath;
        beneath.setWindowTitle(QStringLiteral("beneath"));
        beneath.setGeometry(window->geometry().adjusted(-40, -40, 40, 40));
        beneath.show();
        QVERIFY(QTest::qWaitForWindowExposed(&beneath));
        window->raise();
        const QPoint middle = window->mapToGlobal(QPoint(window->width() / 2, window->height() - 12));
        // The raise reaches the X server after the test's own requests: the pointer resting on
        // the lyric window shows that it is on top before the first click.
        pointAt(middle);
        QTRY_VERIFY_WITH_TIMEOUT(window->underMouse(), 10000);

        // Unlocked, the lyric window takes the click itself.
        QSignalSpy placed(window, &DesktopLyricWindow::placeChanged);
        clickAt(middle);
        QTRY_COMPARE_WITH_TIMEOUT(placed.count(), 1, 10000);
        QCOMPARE(beneath.presses, 0);

        hover(window, QPoint(window->width() / 2, window->height() / 2));
        IconButton *lock = window->controls()->lockButton();
        QTRY_VERIFY(lock->isVisible());
        clickAt(lock->mapToGlobal(lock->rect().center()));
        QTRY_VERIFY_WITH_TIMEOUT(m_lyric->isLocked(), 10000);
        QCOMPARE(Settings::desktopLyricLocked.get(), true);

        clickAt(middle);
        QTRY_COMPARE_WITH_TIMEOUT(beneath.presses, 1, 10000);
        QCOMPARE(placed.count(), 1);

        // Its corner still answers: hovering shows the unlock button, which unlocks.
        const QPoint corner = window->mapToGlobal(DesktopLyricWindow::unlockCorner().center());
        pointAt(corner);
        QTRY_VERIFY_WITH_TIMEOUT(window->unlockButton()->isVisible(), 10000);
        clickAt(corner);
        QTRY_VERIFY_WITH_TIMEOUT(!m_lyric->isLocked(), 10000);
        QCOMPARE(Settings::desktopLyricLocked.get(), false);
        clickAt(middle);
        QTRY_COMPARE_WITH_TIMEOUT(placed.count(), 2, 10000);
        QCOMPARE(beneath.presses, 1);
    }

    void theHotKeyShowsUnlocksAndHides()
    {
        DesktopLyricWindow *window = shownWindow();
        QVERIFY(window);
        m_lyric->setLocked(true);
        QSignalSpy pressed(m_engine, &PlayUtil::desktopLyricKeyPressed);
        // Ctrl+Alt+keypad 4 unless another key was stored.
        QCOMPARE(m_engine->desktopLyricHotKey().displayText(), QStringLiteral("Ctrl+Alt+numpad4"));
        for (const bool shownAfter : {true, false, true}) {
            xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+alt+KP_4") });
            QTRY_VERIFY_WITH_TIMEOUT(!pressed.isEmpty(), 10000);
            pressed.clear();
            QTRY_COMPARE(m_lyric->isShown(), shownAfter);
            QVERIFY(!m_lyric->isLocked());
        }
    }

    void placeComesBackAfterARestartAndStaysOnScreen()
    {
        DesktopLyricWindow *window = shownWindow();
        QVERIFY(window);
        const QPoint from = window->mapToGlobal(QPoint(window->width() / 2, window->height() - 12));
        const QPoint before = window->pos();
        xdotool({ QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
            QStringLiteral("mousedown"), QStringLiteral("1") });
        xdotool({ QStringLiteral("mousemove"), QString::number(from.x() - 120), QString::number(from.y() - 90) });
        xdotool({ QStringLiteral("mouseup"), QStringLiteral("1") });
        const QPoint moved = before - QPoint(120, 90);
        QTRY_COMPARE_WITH_TIMEOUT(window->pos(), moved, 10000);
        storage().flush();

        // The next run reads the stored place.
        storage().open(SettingsStore::defaultFilePath());
        {
            DesktopLyricController next(m_engine);
            next.restore();
            QVERIFY(next.window() && next.window()->isVisible());
            QCOMPARE(next.window()->pos(), moved);
            QCOMPARE(next.window()->width(), window->width());
        }
        // A place on a screen that is gone comes back on the screen there is.
        QJsonObject gone = Settings::desktopLyricGeometry.get();
        gone["x"] = 5000;
        Settings::desktopLyricGeometry.set(gone);
        DesktopLyricController next(m_engine);
        next.restore();
        QVERIFY(next.window());
        QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().contains(next.window()->geometry()));
    }

    // The outlined text reads on white and on black: the sung part in the played colour, the rest
    // in the unsung one, each ringed by the dark outline. The pictures go to the build folder.
    void outlinedTextReadsOnLightAndDark()
    {
        DesktopLyricWindow *window = shownWindow();
        QVERIFY(window);
        if (m_engine->isPlaying())
            m_engine->playOrPause();
        QTRY_VERIFY_WITH_TIMEOUT(!m_engine->isPlaying(), 10000);
        m_engine->seek(2400); // half way through the second line's first word
        QTRY_COMPARE_WITH_TIMEOUT(window->text()->playingLine(), 1, 10000);
        pointAt(QPoint(2, 2));
        QTRY_VERIFY(!window->controls()->isVisible());
        const DesktopLyricStyle style = m_lyric->style();
        for (const QColor &ground : {QColor(Qt::white), QColor(Qt::black)}) {
            QImage picture(window->size(), QImage::Format_ARGB32);
            picture.fill(ground);
            QPainter painter(&picture);
            window->render(&painter);
            painter.end();
            picture.save(QCoreApplication::applicationDirPath() + QStringLiteral("/screenshot_desktop_lyric_%1.png")
                                                                   .arg(ground == Qt::white ? "light" : "dark"));
            int played = 0, unplayed = 0, outline = 0;
            for (int y = 0; y < picture.height(); ++y) {
                for (int x = 0; x < picture.width(); ++x) {
                    const QColor c = picture.pixelColor(x, y);
                    played += c.rgb() == style.played().rgb();
                    unplayed += c.rgb() == style.unplayed().rgb() && ground != Qt::white;
                    outline += c.lightness() < 110 && ground != Qt::black;
                }
            }
            QVERIFY2(played > 50, qPrintable(QString::number(played)));
            if (ground == Qt::black)
                QVERIFY2(unplayed > 50, qPrintable(QString::number(unplayed)));
            else
                QVERIFY2(outline > 200, qPrintable(QString::number(outline)));
        }
        hover(window, QPoint(window->width() / 2, window->height() / 2));
        QImage hovered(window->size(), QImage::Format_ARGB32);
        hovered.fill(QColor(0x9e, 0xc5, 0xe8));
        QPainter painter(&hovered);
        window->render(&painter);
        painter.end();
        hovered.save(QCoreApplication::applicationDirPath() + QStringLiteral("/screenshot_desktop_lyric_hover.png"));
        m_engine->playOrPause();
    }

    void idleWhilePausedAndHidden()
    {
        DesktopLyricWindow *window = shownWindow();
        QVERIFY(window);
        PaintCounter counter;
        window->text()->installEventFilter(&counter);
        if (!m_engine->isPlaying())
            m_engine->playOrPause();
        m_engine->seek(500);
        // Playing, the fill moves.
        QTRY_VERIFY_WITH_TIMEOUT(counter.paints > 5, 10000);

        m_engine->playOrPause();
        QTRY_VERIFY_WITH_TIMEOUT(!m_engine->isPlaying(), 10000);
        QTest::qWait(500);
        int settled = counter.paints;
        QTest::qWait(1500);
        QCOMPARE(counter.paints, settled);

        m_engine->playOrPause();
        QTRY_VERIFY_WITH_TIMEOUT(m_engine->isPlaying(), 10000);
        m_lyric->setShown(false);
        QVERIFY(!window->isVisible());
        settled = counter.paints;
        const int painted = window->text()->paintCount();
        QTest::qWait(2000);
        QCOMPARE(counter.paints, settled);
        QCOMPARE(window->text()->paintCount(), painted);
    }
};

LUMORA_TEST_MAIN(DesktopLyricTest)
#include "tst_desktop_lyric.moc"
