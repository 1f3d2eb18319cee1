/*
 * Starts one playback engine and then works it from outside, through other programs and through
 * simulated clicks and keys, checking how its state changes. initTestCase puts the service and the
 * engine in the registry and starts a queue; the later slots share that engine, the settings store
 * and the hot-key manager. The order of the slots matters: the first needs a store without a play
 * key, and recordingReplacesTheKeyAtOnce later writes one. Playing or paused carries over from
 * slot to slot, so the checks compare with a state read just before the action.
 */
#include "framework/registry.h"
#include "framework/ui/app_dialog.h"
#include "framework/ui/theme_manager.h"
#include "components/collection_operate_components.h"
#include "components/play/play_bar.h"
#include "pages/home/home_controller.h"
#include "pages/home/home_sidebar.h"
#include "pages/setting/hot_key_record_dialog.h"
#include "pages/setting/setting_controller.h"
#include "pages/setting/setting_page.h"
#include "pages/setting/theme_page.h"
#include "platform/hot_key_manager.h"
#include "platform/settings.h"
#include "service/play_service.h"
#include "utils/mpris/mpris_service.h"
#include "utils/play_util.h"

#include "cached_songs.h"
#include "recording_toasts.h"
#include "test_main.h"
#include "visible_widgets.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <X11/keysym.h>

#include <clocale>

using lumora::test::press;
using lumora::test::showsColour;

// The player on a real X server and session bus: global keys sent to the X server with xdotool
// while no window of ours is shown, recording a key on the settings page, a key another X client
// holds, the theme reaching open widgets, and the media controls over D-Bus.
class DesktopTest : public QObject
{
    Q_OBJECT
    QTemporaryDir m_audio;
    // Plain pointers to objects handed to the registry in initTestCase; this class does not delete
    // them.
    PlayService *m_player = nullptr;
    PlayUtil *m_engine = nullptr;
    RecordingToasts m_toasts;
    int m_quits = 0; // Quit calls over the media controls

    // Returns standard output and error output joined, so a failed check can print what the
    // program complained about.
    static QString run(const QString &program, const QStringList &arguments)
    {
        // Asynchronous, so this process keeps answering while the other program talks to it.
        QProcess process;
        process.start(program, arguments);
        // qWaitFor keeps the event loop running, which dbus-send needs because its answer comes
        // from this very process. After 30 seconds the function returns, and destroying the
        // QProcess kills the program.
        if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 30000))
            return QStringLiteral("timed out");
        return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
    }
    // Drops the output; callers judge a key press by its effect on the player.
    static void xdotool(const QString &keys) { run(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}); }
    // Presses the keys again until `done` holds: the keyring's prompt, shown on this display while
    // the credential key is looked up at start, holds the keyboard for a few seconds.
    static bool pressUntil(const QString &keys, const std::function<bool()> &done)
    {
        // The key toggles playback, so a second press sent before the first had acted would undo
        // it. Each press therefore gets up to 10 seconds, 50 in all for five attempts.
        for (int attempt = 0; attempt < 5; ++attempt) {
            xdotool(keys);
            if (QTest::qWaitFor(done, 10000))
                return true;
        }
        return false;
    }

    // `call` is the method followed by arguments in dbus-send's typed form, such as
    // string:CanQuit. --print-reply makes the program wait for the answer and print it, which is
    // the text returned here.
    QString mpris(const QStringList &call)
    {
        return run(QStringLiteral("dbus-send"), QStringList{"--session", "--print-reply", "--dest=org.mpris.MediaPlayer2.lumora",
                                                            "/org/mpris/MediaPlayer2"} + call);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // mpv's null audio output lets songs play on a machine without a sound device.
        qputenv("LUMORA_MPV_AO", "null");
        // libmpv needs the C locale for numbers, while Qt's application object takes over the
        // locale of the environment. It has to be set back before the engine is created.
        std::setlocale(LC_NUMERIC, "C");
        storage().open(SettingsStore::defaultFilePath());
        m_player = framework::registry().put(new PlayService, QString(), true);
        QVERIFY(m_player->init());
        QList<PlayUtil::Entry> entries;
        // More than one song, so that Next in the media-control test has another id to move to.
        // The files lie in m_audio, a member, and so stay in place for all slots.
        for (const char *id : {"s0", "s1", "s2"})
            entries.append(lumora::fixtures::cacheSong(m_audio.path(), QString::fromLatin1(id), 30.0));
        m_engine = framework::registry().put(new PlayUtil(m_player), QString(), true);
        m_engine->startNewQueue(entries, 0);
        // The slots after this one need a song that is already playing.
        QTRY_VERIFY_WITH_TIMEOUT(m_engine->isPlaying(), 30000);
    }

    void storedNothingDefaultKeyTogglesPlaybackWithNoWindowShown()
    {
        // With nothing stored, the key that acts below can only be the built-in default.
        QVERIFY(!Settings::playHotKey.isSet());
        QVERIFY(QApplication::topLevelWidgets().isEmpty() || !lumora::test::topLevel<QWidget>());
        // Pauses and then resumes, so the slot leaves the player as it found it.
        QVERIFY(pressUntil(QStringLiteral("ctrl+alt+KP_2"), [this] { return !m_engine->isPlaying(); }));
        QVERIFY(pressUntil(QStringLiteral("ctrl+alt+KP_2"), [this] { return m_engine->isPlaying(); }));
    }

    void keyHeldByAnotherClientIsReported()
    {
        // A second connection counts as a separate client for the X server, so its grab conflicts
        // with ours although both live in one process.
        xcb_connection_t *other = xcb_connect(nullptr, nullptr);
        QVERIFY(!xcb_connection_has_error(other));
        xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(other);
        xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, XK_F9);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
        // The checked request waits for the server's answer, so the grab is in force before
        // registerHotKey runs. A null result means no error. Mod1 is the usual modifier for Alt,
        // matching "alt" below.
        QVERIFY(!xcb_request_check(other, xcb_grab_key_checked(other, 0, root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1,
                                                               codes[0], XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)));
        const HotKey held = HotKey::make(QStringLiteral("f9"), {QStringLiteral("control"), QStringLiteral("alt")});
        // Has to run while `other` is connected, since the server releases a client's grabs when
        // it disconnects. The outcome is kept and checked after the clean-up.
        const QString problem = HotKeyManager::instance().registerHotKey(held, [](const HotKey &) {});
        std::free(codes);
        xcb_key_symbols_free(symbols);
        xcb_disconnect(other);
        QVERIFY2(problem.contains(QStringLiteral("已被其他程序占用")), qPrintable(problem));
        QVERIFY(!HotKeyManager::instance().isRegistered(held));
    }

    void recordingReplacesTheKeyAtOnce()
    {
        framework::registry().put(new SettingController(m_engine));
        SettingPage page;
        page.resize(800, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));

        // A combination another action uses is refused and the dialog stays.
        QVERIFY(press(QStringLiteral("修改上一曲")));
        QTRY_VERIFY(lumora::test::topLevel<HotKeyRecordDialog>());
        auto *field = lumora::test::topLevel<HotKeyRecordDialog>()->findChild<QLineEdit *>();
        // The keypad modifier makes this numpad2 rather than digit2. Ctrl+Alt+numpad2 is the
        // play/pause key, so the previous-song action may not take it.
        QTest::keyClick(field, Qt::Key_2, Qt::ControlModifier | Qt::AltModifier | Qt::KeypadModifier);
        QVERIFY(press(QStringLiteral("确 认")));
        QTRY_VERIFY(m_toasts.texts.filter(QStringLiteral("已用于")).size() == 1);
        QVERIFY(lumora::test::topLevel<HotKeyRecordDialog>());
        QVERIFY(press(QStringLiteral("取 消")));
        QTRY_VERIFY(!lumora::test::topLevel<HotKeyRecordDialog>());
        // The refused and cancelled recording left the default key in place.
        QCOMPARE(m_engine->previousSongHotKey().displayText(), QStringLiteral("Ctrl+Alt+numpad1"));

        // The keys act again once the dialog is gone.
        const bool wasPlaying = m_engine->isPlaying();
        QVERIFY(pressUntil(QStringLiteral("ctrl+alt+KP_2"), [&] { return m_engine->isPlaying() != wasPlaying; }));

        QVERIFY(press(QStringLiteral("修改播放/暂停")));
        QTRY_VERIFY(lumora::test::topLevel<HotKeyRecordDialog>());
        // The first dialog is gone and its field with it, so the pointer must be fetched again.
        field = lumora::test::topLevel<HotKeyRecordDialog>()->findChild<QLineEdit *>();
        QCOMPARE(field->text(), QStringLiteral("Ctrl+Alt+numpad2"));
        // While recording, the key in use is not grabbed: pressing it does not toggle playback.
        const bool recordingStarted = m_engine->isPlaying();
        xdotool(QStringLiteral("ctrl+alt+KP_2"));
        // A fixed wait, because nothing is expected to happen: a retrying check would pass at
        // once, before a wrong toggle could arrive.
        QTest::qWait(1500);
        QCOMPARE(m_engine->isPlaying(), recordingStarted);
        // Ctrl alone is not a combination, so the field keeps showing the old key.
        QTest::keyClick(field, Qt::Key_Control, Qt::ControlModifier);
        QCOMPARE(field->text(), QStringLiteral("Ctrl+Alt+numpad2"));
        QTest::keyClick(field, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(field->text(), QStringLiteral("Shift+Ctrl+keyP"));
        QVERIFY(press(QStringLiteral("确 认")));
        QTRY_VERIFY(!lumora::test::topLevel<HotKeyRecordDialog>());

        const QJsonObject stored = Settings::playHotKey.get();
        QCOMPARE(stored.value("keyCode").toString(), QStringLiteral("keyP"));
        // Shift comes before control here, the same order as in the displayed text.
        QCOMPARE(stored.value("modifiers").toArray(), (QJsonArray{"shift", "control"}));
        QCOMPARE(stored.value("scope").toString(), QStringLiteral("system"));
        QVERIFY(!QUuid::fromString(stored.value("identifier").toString()).isNull());

        const bool playing = m_engine->isPlaying();
        // The old combination must be dead without a restart. It is sent once and followed by a
        // fixed wait, as pressUntil would wait for a change that must not come.
        xdotool(QStringLiteral("ctrl+alt+KP_2"));
        QTest::qWait(1500);
        QCOMPARE(m_engine->isPlaying(), playing);
        xdotool(QStringLiteral("ctrl+shift+p"));
        QTRY_COMPARE_WITH_TIMEOUT(m_engine->isPlaying(), !playing, 30000);
    }

    void themeReachesOpenWidgets()
    {
        ThemePage page;
        page.resize(900, 600);
        page.show();
        PlayBar bar(m_engine);
        bar.resize(900, 90);
        bar.show();
        CollectionOperateComponents collections;
        HomeController home;
        // The sidebar receives pointers to `home` and `collections`; as they are declared before
        // it, they are destroyed after it.
        HomeSidebar sidebar(&home, &collections);
        sidebar.resize(260, 600);
        sidebar.show();
        AppDialog *dialog = AppDialog::message(QStringLiteral("提示"), QStringLiteral("主题"), nullptr);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QVERIFY(QTest::qWaitForWindowExposed(&sidebar));
        // Green is too light under white text: the program shows it darkened to its accent.
        const QColor green = Themes::themMap(QStringLiteral("ff1d953f"))->accent;
        // Makes sure the colour is not on screen yet, otherwise the checks after the choice would
        // prove nothing.
        QVERIFY(!showsColour(&bar, green));
        QVERIFY(!showsColour(&sidebar, green));
        QVERIFY(press(QStringLiteral("薄緑色")));
        // The theme keeps the colour as chosen, primary() gives the darkened accent for painting,
        // and the setting stores the chosen colour as hex text with alpha first.
        QCOMPARE(ThemeManager::instance().theme().primary, QColor::fromRgba(0xff1d953f));
        QCOMPARE(ThemeManager::instance().primary(), green);
        QCOMPARE(Settings::theme.get(), QStringLiteral("ff1d953f"));
        // The dialog's title strip was styled before the choice; it now shows the new colour.
        QTRY_COMPARE(dialog->grab().toImage().pixelColor(5, 5), green);
        QTRY_VERIFY(showsColour(&bar, green));
        QTRY_VERIFY(showsColour(&sidebar, green));
        delete dialog;
    }

    void mediaControlsOverTheSessionBus()
    {
        // The last argument is what Quit calls. Here it only counts, so the test process survives
        // the call.
        QVERIFY(MprisService::start(m_engine, {}, [this] { ++m_quits; }));
        const QString canQuit = mpris({QStringLiteral("org.freedesktop.DBus.Properties.Get"),
                                       QStringLiteral("string:org.mpris.MediaPlayer2"), QStringLiteral("string:CanQuit")});
        QVERIFY2(canQuit.contains(QStringLiteral("boolean true")), qPrintable(canQuit));
        mpris({QStringLiteral("org.mpris.MediaPlayer2.Quit")});
        QTRY_COMPARE_WITH_TIMEOUT(m_quits, 1, 30000);
        const bool playing = m_engine->isPlaying();
        mpris({QStringLiteral("org.mpris.MediaPlayer2.Player.PlayPause")});
        QTRY_COMPARE_WITH_TIMEOUT(m_engine->isPlaying(), !playing, 30000);
        const QString before = m_engine->currentSongId();
        mpris({QStringLiteral("org.mpris.MediaPlayer2.Player.Next")});
        QTRY_VERIFY_WITH_TIMEOUT(m_engine->currentSongId() != before, 30000);
        // Fixture titles are the id in upper case, so "s1" becomes "S1". Waiting for the pair to
        // agree keeps the metadata below from being read with the previous song's title.
        QTRY_VERIFY_WITH_TIMEOUT(m_engine->songTitle() == m_engine->currentSongId().toUpper(), 30000);
        const QString metadata = mpris({QStringLiteral("org.freedesktop.DBus.Properties.Get"),
                                        QStringLiteral("string:org.mpris.MediaPlayer2.Player"), QStringLiteral("string:Metadata")});
        // dbus-send prints strings in quotes; including them requires the whole title, not a piece
        // of a longer text.
        QVERIFY2(metadata.contains(QStringLiteral("\"%1\"").arg(m_engine->songTitle())), qPrintable(metadata));
        QVERIFY2(metadata.contains(QStringLiteral("mpris:length")), qPrintable(metadata));
    }
};

LUMORA_TEST_MAIN(DesktopTest)
#include "tst_desktop.moc"
