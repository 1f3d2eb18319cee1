/*
 * Puts the process-wide settings store through its typed keys and through the JSON file and ".bak"
 * copy beneath it. The tests share one storage() object, so each calls storage().open(m_path)
 * after preparing the disk and before touching a key. Writes stay in memory until the event loop
 * turns or flush() is called. A second open() of the same path after a flush is how a test shows
 * that a value came back from disk.
 */
#include "platform/json_text.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/settings_store.h"

#include "test_main.h"

#include <QFile>
#include <QSignalSpy>

namespace {
// A missing file reads as an empty array, so a polling caller can simply try again.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}
} // namespace

class TestSettingsStore : public QObject
{
    Q_OBJECT
    QString m_path;

private Q_SLOTS:
    // Runs before every test function and every data row. The backup has to go too: the store
    // falls back to it, so a leftover copy would supply values where a test expects defaults.
    void init()
    {
        m_path = Paths::documentsDir() + QStringLiteral("/settings-under-test.json");
        QFile::remove(m_path);
        QFile::remove(m_path + QStringLiteral(".bak"));
    }

    void firstStartReadsDefaultsAndCreatesFileAtFirstWrite()
    {
        storage().open(m_path);
        QCOMPARE(Settings::theme.get(), QStringLiteral("ff585eaa"));
        QCOMPARE(Settings::volume.get(), 100.0);
        QCOMPARE(Settings::currentOfPlayListIndex.get(), -1);
        QCOMPARE(Settings::playMode.get(), 1);
        QCOMPARE(Settings::isAliYunLogin.get(), false);
        QCOMPARE(Settings::lyricSize.get(), 15.0);
        QCOMPARE(Settings::playHotKey.get().value(QStringLiteral("keyCode")).toString(), QStringLiteral("numpad2"));
        QVERIFY(!Settings::token.isSet());
        // Reading defaults does not count as a change, so this flush must leave the disk
        // untouched. The file appears with the first set().
        storage().flush();
        QVERIFY(!QFile::exists(m_path));
        Settings::playMode.set(2);
        storage().flush();
        QVERIFY(QFile::exists(m_path));
        // The very first save already writes the backup as well, although there was no earlier
        // file to keep.
        QVERIFY(QFile::exists(m_path + QStringLiteral(".bak")));
    }

    void integersAndRealsKeepTheirKind()
    {
        storage().open(m_path);
        Settings::volume.set(100.0);
        Settings::playProgress.set(qint64(1234));
        Settings::aliYunDriveTokenTime.set(1700000000.5);
        storage().flush();
        // Reopening makes the checks below read the kinds parsed from the file, not the variants
        // just set.
        storage().open(m_path);
        QCOMPARE(storage().read(QStringLiteral("volume")).typeId(), QMetaType::Double);
        QCOMPARE(storage().read(QStringLiteral("playProgress")).typeId(), QMetaType::LongLong);
        QCOMPARE(Settings::playProgress.get(), 1234);
        QCOMPARE(Settings::aliYunDriveTokenTime.get(), 1700000000.5);
        // The kind survives through the text itself: a real with no fraction is written as 100.0,
        // because a bare 100 would come back as an integer.
        QVERIFY(readFile(m_path).contains("\"volume\":100.0"));
    }

    // Each expected mode tells its source apart. In the first row the cut-off main file says 2 and
    // the backup 3, so 3 proves that nothing was salvaged from the broken text. The second main
    // file is valid JSON but not an object, which counts as damaged too. With both files
    // unreadable the default, 1, remains.
    void damagedFilesFallBack_data()
    {
        QTest::addColumn<QByteArray>("main");
        QTest::addColumn<QByteArray>("backup");
        QTest::addColumn<int>("expectedMode");
        QTest::newRow("not json, backup intact") << QByteArray("{\"playMode\": 2,") << QByteArray("{\"playMode\":3}") << 3;
        QTest::newRow("a list, backup intact") << QByteArray("[1,2]") << QByteArray("{\"playMode\":2}") << 2;
        QTest::newRow("both damaged") << QByteArray("garbage") << QByteArray("{") << 1;
    }
    void damagedFilesFallBack()
    {
        QFETCH(QByteArray, main);
        QFETCH(QByteArray, backup);
        QFETCH(int, expectedMode);
        writeFile(m_path, main);
        writeFile(m_path + QStringLiteral(".bak"), backup);
        storage().open(m_path);
        QCOMPARE(Settings::playMode.get(), expectedMode);
        // The repair rewrites both files from what was read, so the good backup's values survive
        // in both and a damaged file never replaces it.
        QTRY_VERIFY(JsonText::decode(readFile(m_path)));
        storage().flush();
        for (const QString &path : {m_path, m_path + QStringLiteral(".bak")}) {
            const std::optional<QVariantMap> saved = JsonText::decode(readFile(path));
            QVERIFY2(saved, qPrintable(path));
            // A repaired file need not contain the key when both sources were damaged, so the
            // fallback of 1 stands for the default there.
            QCOMPARE(saved->value(QStringLiteral("playMode"), 1).toInt(), expectedMode);
        }
    }

    // Values are not coerced: 2.5 must not become mode 2, nor the number 7 the text "7". Each
    // mismatch yields that key's default.
    void wrongKindReadsAsNotSet()
    {
        writeFile(m_path, R"({"volume":"loud","playMode":2.5,"theme":7,"isAliYunLogin":"yes"})");
        storage().open(m_path);
        QCOMPARE(Settings::volume.get(), 100.0);
        QCOMPARE(Settings::playMode.get(), 1);
        QCOMPARE(Settings::theme.get(), QStringLiteral("ff585eaa"));
        QCOMPARE(Settings::isAliYunLogin.get(), false);
    }

    void writesInOneTurnAreSavedTogether()
    {
        storage().open(m_path);
        Settings::playMode.set(3);
        Settings::volume.set(40.0);
        Settings::driveId.set(QStringLiteral("d1"));
        QVERIFY(!QFile::exists(m_path)); // nothing written before the event loop turns
        // The first file that appears already holds all three: one save, not one per write.
        QTRY_VERIFY(QFile::exists(m_path));
        const QVariantMap saved = *JsonText::decode(readFile(m_path));
        QCOMPARE(saved.value(QStringLiteral("playMode")).toLongLong(), 3);
        QCOMPARE(saved.value(QStringLiteral("volume")).toDouble(), 40.0);
        QCOMPARE(saved.value(QStringLiteral("driveId")).toString(), QStringLiteral("d1"));
    }

    // There is no flush here, as clearing has to show in memory at once. forgetDrive() resets the
    // login flag along with the drive id.
    void nullAndRemoveMeanNotSet()
    {
        storage().open(m_path);
        Settings::token.set(QStringLiteral("t"));
        Settings::token.clear();
        QVERIFY(!Settings::token.isSet());
        Settings::driveId.set(QStringLiteral("d"));
        Settings::isAliYunLogin.set(true);
        Settings::forgetDrive();
        QVERIFY(!Settings::driveId.isSet());
        QCOMPARE(Settings::isAliYunLogin.get(), false);
    }

    void credentialsAreNotInTheFileInClear()
    {
        storage().open(m_path);
        const QString secret = QStringLiteral("sign-in-token-0123456789");
        Settings::token.set(secret);
        Settings::aliYunAccessToken.set(QStringLiteral("drive-token-abcdef"));
        storage().flush();
        const QByteArray content = readFile(m_path);
        QVERIFY(!content.contains(secret.toUtf8()));
        QVERIFY(!content.contains("drive-token-abcdef"));
        QVERIFY(!readFile(m_path + QStringLiteral(".bak")).contains(secret.toUtf8()));
        storage().open(m_path);
        // After reopening, credentials become readable only some time later, so the event loop
        // must run until the store reports them ready before get() is compared.
        QTRY_VERIFY_WITH_TIMEOUT(storage().isCredentialsReady(), 20000);
        QCOMPARE(Settings::token.get(), secret);
        QCOMPARE(Settings::aliYunAccessToken.get(), QStringLiteral("drive-token-abcdef"));
    }

    void unwritableFileReportsAndKeepsValues()
    {
        QDir().mkpath(m_path); // a folder where the file should be
        storage().open(m_path);
        // The spy is attached before the write so that the failure signal cannot be missed.
        QSignalSpy failed(&storage(), &SettingsStore::saveFailed);
        Settings::playMode.set(2);
        storage().flush();
        QTRY_COMPARE(failed.size(), 1);
        QCOMPARE(Settings::playMode.get(), 2);
        // QFile::remove() in init() does not delete a folder, so the test has to clear this one
        // away itself.
        QDir(m_path).removeRecursively();
    }
};

LUMORA_TEST_MAIN(TestSettingsStore)
#include "test_settings_store.moc"
