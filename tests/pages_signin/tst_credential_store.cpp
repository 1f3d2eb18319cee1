#include "private_secret_service.h"
#include "signin_fixture.h"

#include "app/main_window.h"
#include "pages/splash/splash_controller.h"
#include "pages/splash/splash_page.h"
#include "framework/ui/navigator.h"
#include "platform/logger.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/settings_store.h"
#include "test_main.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>

#include <mutex>

using namespace signin::test;
using lumora::test::PrivateSecretService;

// Where the credential key lives across runs of the program, each run being the settings store
// opened again on what the last one left, against a real keyring in a private session bus.
class CredentialStoreTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<CloudFixture> m_cloud;
    std::unique_ptr<PrivateSecretService> m_secrets;
    std::mutex m_logMutex;
    QStringList m_log;
    QStringList m_tokens;

    static QString keyFile() { return Paths::documentsDir() + QStringLiteral("/.lumora-credential-key"); }

    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

    static QString sealedTokenOnDisk()
    {
        storage().flush();
        return QJsonDocument::fromJson(readFile(SettingsStore::defaultFilePath())).object().value(QStringLiteral("token")).toString();
    }

    static void restart()
    {
        storage().open(SettingsStore::defaultFilePath());
        QTRY_VERIFY_WITH_TIMEOUT(storage().isCredentialsReady(), 30000);
    }

    QString signIn()
    {
        m_tokens.append(m_cloud->signIn());
        Settings::token.set(m_tokens.last());
        storage().flush();
        return m_tokens.last();
    }

private Q_SLOTS:
    void initTestCase()
    {
        Logger::setRootLevel(Logger::Finest);
        Logger::setPrinter([this](const QString &line) {
            std::lock_guard lock(m_logMutex);
            m_log.append(line);
        });
        m_cloud = std::make_unique<CloudFixture>();
        m_secrets = std::make_unique<PrivateSecretService>();
    }

    void init()
    {
        m_secrets->wipeKeyrings();
        PrivateSecretService::useNoBus();
        forgetSignIn();
        storage().flush();
        QFile::remove(keyFile());
        restart();
    }

    void cleanup()
    {
        std::lock_guard lock(m_logMutex);
        for (const QString &token : std::as_const(m_tokens)) {
            for (const QString &line : std::as_const(m_log))
                QVERIFY2(!line.contains(token), qPrintable(QStringLiteral("token in the log: ") + line));
        }
    }

    void cleanupTestCase()
    {
        PrivateSecretService::useNoBus();
        m_secrets.reset();
        m_cloud.reset();
    }

    void keyFollowsTheSecretService()
    {
        PrivateSecretService &secrets = *m_secrets;
        secrets.startKeyring("keyring-password");
        secrets.useThisBus();
        restart();
        const QString token = signIn();
        Settings::driveId.set(QStringLiteral("drive-1"));
        Settings::isAliYunLogin.set(true);
        const QString sealed = sealedTokenOnDisk();
        QVERIFY(!sealed.isEmpty());
        QVERIFY(!readFile(SettingsStore::defaultFilePath()).contains(token.toUtf8()));
        QVERIFY(!secrets.storedKey().isEmpty());
        QVERIFY(!QFile::exists(keyFile()));

        // A run without the Secret Service cannot open the token: it stays sealed on disk, the
        // drive stays linked, and the splash says why it asks for a sign-in.
        PrivateSecretService::useNoBus();
        restart();
        QVERIFY(storage().credentialsLost());
        QVERIFY(!Settings::token.isSet());
        {
            WindowFixture w(QStringLiteral("/splash"));
            auto *splash = qobject_cast<SplashPage *>(w.window()->navigator()->currentPage());
            QTRY_VERIFY_WITH_TIMEOUT(splash->loginButton()->isVisible(), 20000);
            QVERIFY(toastsOf(w.window()).contains(SplashController::CredentialsUnreadableMessage));
        }
        QCOMPARE(Settings::driveId.get(), QStringLiteral("drive-1"));
        QCOMPARE(sealedTokenOnDisk(), sealed);

        // With the Secret Service back the same token opens, and the program goes home.
        secrets.useThisBus();
        restart();
        QVERIFY(!storage().credentialsLost());
        QCOMPARE(Settings::token.get(), token);
        WindowFixture w(QStringLiteral("/splash"));
        QTRY_COMPARE_WITH_TIMEOUT(w.route(), QStringLiteral("/home"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(keyFile()), 20000);
    }

    void fileKeyMovesToTheSecretService_data()
    {
        QTest::addColumn<bool>("staleItem");
        QTest::newRow("no key in the keyring") << false;
        // A key that opens nothing, as a lookup that missed the file key once stored.
        QTest::newRow("a stale key in the keyring") << true;
    }

    void fileKeyMovesToTheSecretService()
    {
        QFETCH(bool, staleItem);
        PrivateSecretService &secrets = *m_secrets;
        secrets.startKeyring("keyring-password");
        const QString token = signIn();
        const QByteArray fileKey = readFile(keyFile()).trimmed();
        QVERIFY(!fileKey.isEmpty());
        if (staleItem)
            secrets.storeKey(QByteArray(32, 'x').toBase64());

        secrets.useThisBus();
        restart();
        QCOMPARE(Settings::token.get(), token);
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(keyFile()), 20000);
        QCOMPARE(secrets.storedKey(), fileKey);
        restart();
        QCOMPARE(Settings::token.get(), token);
    }

    // A token sealed by an independent AES-256-GCM (Python's `cryptography`) with a known file key
    // opens as it is, and one altered bit anywhere in it is refused, not read as another token.
    void tokenSealedElsewhereOpens_data()
    {
        QTest::addColumn<int>("alteredByte");
        QTest::newRow("as sealed") << -1;
        QTest::newRow("nonce altered") << 0;
        QTest::newRow("cipher text altered") << 20;
        QTest::newRow("tag altered") << 50;
    }

    void tokenSealedElsewhereOpens()
    {
        QFETCH(int, alteredByte);
        const QByteArray key = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";
        QByteArray raw = QByteArray::fromBase64(
            "ZGVmZ2hpamtsbW5vrKB6gfBldu1bAzONvkUIhGKjaCruDYEezrTeaJnWzCTwP2upesTsRkT6okUBZeFdHg==");
        if (alteredByte >= 0)
            raw[alteredByte] = char(raw.at(alteredByte) ^ 0x01);
        QFile keyOut(keyFile());
        QVERIFY(keyOut.open(QIODevice::WriteOnly | QIODevice::Truncate));
        keyOut.write(key);
        keyOut.close();
        QJsonObject values = QJsonDocument::fromJson(readFile(SettingsStore::defaultFilePath())).object();
        values.insert(QStringLiteral("token"), QStringLiteral("lv1:") + QString::fromLatin1(raw.toBase64()));
        QFile settingsOut(SettingsStore::defaultFilePath());
        QVERIFY(settingsOut.open(QIODevice::WriteOnly | QIODevice::Truncate));
        settingsOut.write(QJsonDocument(values).toJson());
        settingsOut.close();

        restart();
        QCOMPARE(storage().credentialsLost(), alteredByte >= 0);
        QCOMPARE(Settings::token.get(), alteredByte >= 0 ? QString() : QStringLiteral("令牌 sealed by an earlier build"));
    }

    void splashGoesOnWhateverTheSecretServiceDoes_data()
    {
        QTest::addColumn<bool>("locked");
        // The unlock prompt waits on the X display for an answer nobody gives (or, without a
        // display, fails at once).
        QTest::newRow("locked keyring") << true;
        QTest::newRow("service that never answers") << false;
    }

    void splashGoesOnWhateverTheSecretServiceDoes()
    {
        QFETCH(bool, locked);
        const QString token = signIn(); // the key goes to the file: no bus yet
        PrivateSecretService &secrets = *m_secrets;
        if (locked) {
            secrets.startKeyring("keyring-password"); // makes the login keyring
            secrets.startKeyring(QByteArray());
        } else {
            secrets.startSilentService();
        }
        secrets.useThisBus();
        storage().open(SettingsStore::defaultFilePath());
        WindowFixture w(QStringLiteral("/splash"));
        QTRY_COMPARE_WITH_TIMEOUT(w.route(), QStringLiteral("/home"), 30000);
        QCOMPARE(Settings::token.get(), token);
        QVERIFY(QFile::exists(keyFile()));
    }
};

LUMORA_TEST_MAIN(CredentialStoreTest)
#include "tst_credential_store.moc"
