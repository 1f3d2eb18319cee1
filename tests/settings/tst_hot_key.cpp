/*
 * Checks hot keys from stored JSON through display text to registration, in a process with neither
 * a session bus nor an X11 display. The table-driven slots use HotKey and HotKeyKeys alone,
 * without registering anything. The later ones go through the single HotKeyManager, whose
 * registerHotKey returns an empty string on success and the problem as text otherwise. The
 * manager, the settings store, the logger's printer and the environment are shared by the whole
 * process, so slots that change them put them back.
 */
#include "platform/hot_key.h"
#include "platform/hot_key_manager.h"
#include "platform/logger.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "utils/mpris/mpris_service.h"
#include "utils/play_util.h"

#include "test_main.h"

#include <QJsonArray>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QUuid>
#include <QWidget>

// The hot-key value, its stored form and text, recording a combination from a key press, and
// what the service says where it cannot register a key; the media controls without a session bus.
class HotKeyTest : public QObject
{
    Q_OBJECT
    QTemporaryDir m_noBus;

private Q_SLOTS:
    // The bus address names a path inside m_noBus where nothing listens, so connecting fails. It
    // is set before any slot runs because Qt opens its session bus connection once and then shares
    // it.
    void initTestCase()
    {
        // A desktop without a session bus, for this whole process.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QFile::encodeName(m_noBus.filePath(QStringLiteral("bus"))));
        storage().open(SettingsStore::defaultFilePath());
    }

    void mediaControlsStayOffWithoutABus()
    {
        QStringList lines;
        // The printer holds a reference to `lines`, so it is reset before the checks, each of
        // which may leave the function early.
        Logger::setPrinter([&](const QString &line) { lines.append(line); });
        PlayUtil engine(nullptr);
        const bool started = MprisService::start(&engine, {});
        Logger::setPrinter(nullptr);
        QVERIFY(!started);
        // Having no session bus is an ordinary situation: start() returns false but must not log a
        // warning.
        QCOMPARE(lines.filter(QStringLiteral("WARNING")), QStringList());
    }

    void storedFormReadsBack_data()
    {
        QTest::addColumn<QJsonObject>("stored");
        QTest::addColumn<QString>("scope");
        QTest::addColumn<bool>("keepsIdentifier");
        const QJsonArray modifiers{QStringLiteral("shift"), QStringLiteral("control")};
        QTest::newRow("inapp") << QJsonObject{{"keyCode", "keyP"}, {"modifiers", modifiers}, {"identifier", "id-1"}, {"scope", "inapp"}}
                               << "inapp" << true;
        // "global" is not a known scope; it is read as system and also written back as such.
        QTest::newRow("unknown scope reads as system")
            << QJsonObject{{"keyCode", "keyP"}, {"modifiers", modifiers}, {"identifier", "id-2"}, {"scope", "global"}}
            << "system" << true;
        QTest::newRow("no identifier gets a fresh one")
            << QJsonObject{{"keyCode", "keyP"}, {"modifiers", modifiers}, {"scope", "system"}} << "system" << false;
    }

    void storedFormReadsBack()
    {
        QFETCH(QJsonObject, stored);
        QFETCH(QString, scope);
        QFETCH(bool, keepsIdentifier);
        // Goes through fromJson and toJson, so a value lost in either direction shows up below.
        const QJsonObject written = HotKey::fromJson(stored).toJson();
        QCOMPARE(written.value("keyCode").toString(), QStringLiteral("keyP"));
        QCOMPARE(written.value("modifiers").toArray(), stored.value("modifiers").toArray());
        QCOMPARE(written.value("scope").toString(), scope);
        // A stored identifier is kept as it stands, even one like "id-1" that is no UUID. Only a
        // missing one is replaced, and then by a valid UUID.
        if (keepsIdentifier)
            QCOMPARE(written.value("identifier"), stored.value("identifier"));
        else
            QVERIFY(!QUuid::fromString(written.value("identifier").toString()).isNull());
    }

    void displayText_data()
    {
        QTest::addColumn<QString>("keyCode");
        QTest::addColumn<QStringList>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::newRow("default") << "numpad2" << QStringList{"control", "alt"} << "Ctrl+Alt+numpad2";
        QTest::newRow("order kept") << "keyP" << QStringList{"shift", "control"} << "Shift+Ctrl+keyP";
        // The plus sign before the key is there even without modifiers, hence "+f5".
        QTest::newRow("no modifier") << "f5" << QStringList{} << "+f5";
        QTest::newRow("symbols") << "space" << QStringList{"capsLock", "meta", "fn"} << "⇪+⊞+fn+space";
    }

    void displayText()
    {
        QFETCH(QString, keyCode);
        QFETCH(QStringList, modifiers);
        QFETCH(QString, text);
        QCOMPARE(HotKey::make(keyCode, modifiers).displayText(), text);
    }

    void recordsFromKeyPress_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("recorded"); // "" when nothing is recorded
        QTest::newRow("only Ctrl") << int(Qt::Key_Control) << int(Qt::ControlModifier) << "";
        QTest::newRow("Ctrl+Shift+P") << int(Qt::Key_P) << int(Qt::ControlModifier | Qt::ShiftModifier)
                                      << "Shift+Ctrl+keyP";
        // The keypad modifier only selects numpad2 over digit2; it does not appear as a modifier
        // in the text.
        QTest::newRow("keypad digit") << int(Qt::Key_2) << int(Qt::ControlModifier | Qt::AltModifier | Qt::KeypadModifier)
                                      << "Ctrl+Alt+numpad2";
        QTest::newRow("row digit") << int(Qt::Key_2) << int(Qt::AltModifier) << "Alt+digit2";
        QTest::newRow("meta") << int(Qt::Key_F3) << int(Qt::MetaModifier) << "⊞+f3";
        // A held modifier is not enough: a key that has no name in the list records nothing.
        QTest::newRow("key outside the list") << int(Qt::Key_Launch0) << int(Qt::ControlModifier) << "";
    }

    void recordsFromKeyPress()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, recorded);
        const QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers));
        const std::optional<HotKey> hotKey = HotKeyKeys::recordedFrom(press);
        // When nothing is recorded, the null string compares equal to the "" of the table.
        QCOMPARE(hotKey ? hotKey->displayText() : QString(), recorded);
        if (hotKey)
            QCOMPARE(hotKey->scope, HotKey::Scope::System);
    }

    void unregistrableKeysAreReported()
    {
        QStringList warnings;
        Logger::setPrinter([&](const QString &line) { warnings.append(line); });
        // fromJson accepts a key name it does not know; the problem surfaces only on registration.
        const HotKey unknown = HotKey::fromJson({{"keyCode", "keyÄ"}, {"modifiers", QJsonArray{"control"}}});
        const HotKey system = HotKey::make(QStringLiteral("keyK"), {QStringLiteral("control")});
        const QString unknownProblem = HotKeyManager::instance().registerHotKey(unknown, [](const HotKey &) {});
        const QString systemProblem = HotKeyManager::instance().registerHotKey(system, [](const HotKey &) {});
        Logger::setPrinter(nullptr);
        QVERIFY2(unknownProblem.contains(QStringLiteral("keyÄ")), qPrintable(unknownProblem));
        // This test runs without an X11 display: system-wide keys cannot be had.
        QVERIFY2(systemProblem.contains(QStringLiteral("X11")), qPrintable(systemProblem));
        // The manager remembers the failure, so it can be asked for after the call that caused it.
        QCOMPARE(HotKeyManager::instance().problemOf(system), systemProblem);
        // One warning for each of the two failed registrations.
        QCOMPARE(warnings.filter(QStringLiteral("WARNING")).size(), 2);
    }

    void inAppKeyActsInOurWindow()
    {
        int presses = 0;
        const HotKey key = HotKey::fromJson({{"keyCode", "keyJ"}, {"modifiers", QJsonArray{"control"}}, {"scope", "inapp"}});
        // Succeeds without an X11 display because the scope is "inapp"; the same call with a
        // system key fails in unregistrableKeysAreReported.
        QCOMPARE(HotKeyManager::instance().registerHotKey(key, [&](const HotKey &) { ++presses; }), QString());
        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::keyClick(&window, Qt::Key_J, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(presses, 1, 20000);
        // J without Ctrl must not count. It is checked by the final comparison, together with the
        // press sent after unregister.
        QTest::keyClick(&window, Qt::Key_J);
        HotKeyManager::instance().unregister(key);
        QTest::keyClick(&window, Qt::Key_J, Qt::ControlModifier);
        // Gives a wrongly delivered press time to arrive before the count is compared.
        QTest::qWait(200);
        QCOMPARE(presses, 1);
    }

    void engineLoadsDefaultsWithoutStoring()
    {
        PlayUtil engine(nullptr);
        // Runs the event loop until the coroutine has finished, so the keys are loaded when the
        // checks start.
        QCoro::waitFor(engine.initHotKeyFromStorage());
        QCOMPARE(engine.previousSongHotKey().displayText(), QStringLiteral("Ctrl+Alt+numpad1"));
        QCOMPARE(engine.playHotKey().displayText(), QStringLiteral("Ctrl+Alt+numpad2"));
        QCOMPARE(engine.nextSongHotKey().displayText(), QStringLiteral("Ctrl+Alt+numpad3"));
        QVERIFY(engine.playHotKey().identifier != engine.nextSongHotKey().identifier);
        // Loading the defaults must leave the store untouched, or a default could no longer be
        // told from a user's choice.
        QVERIFY(!Settings::playHotKey.isSet());

        const HotKey stored = HotKey::fromJson({{"keyCode", "keyL"}, {"modifiers", QJsonArray{"alt"}}, {"identifier", "kept"}, {"scope", "inapp"}});
        Settings::nextSongHotKey.set(stored.toJson());
        // A second load on the same engine has to replace the default next-song key with the
        // stored one, including its identifier "kept".
        QCoro::waitFor(engine.initHotKeyFromStorage());
        QCOMPARE(engine.nextSongHotKey(), stored);
        QVERIFY(HotKeyManager::instance().isRegistered(stored));
        // Leaves the setting unset again for whatever runs later in this process.
        Settings::nextSongHotKey.remove();
    }

    void cacheFolderIsTheUsersOwn()
    {
        const QByteArray overridden = qgetenv("LUMORA_CACHE_DIR");
        qunsetenv("LUMORA_CACHE_DIR");
        const QString folder = Paths::cacheDir();
        // Restored before the first check, so a failing comparison cannot leave the process
        // without its override.
        qputenv("LUMORA_CACHE_DIR", overridden);
        QCOMPARE(folder, QString::fromLocal8Bit(qgetenv("XDG_CACHE_HOME")) + QStringLiteral("/Lumora音乐"));
        // The same call now gives another folder, so the variable is read on each call and wins
        // over XDG_CACHE_HOME.
        QCOMPARE(Paths::cacheDir(), QString::fromLocal8Bit(overridden));
    }
};

LUMORA_TEST_MAIN(HotKeyTest)
#include "tst_hot_key.moc"
