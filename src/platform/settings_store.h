#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QVariant>
#include <QVariantMap>

class CredentialVault;
class QTimer;

// The program's one persistent key-value store: a JSON object in one file of the documents
// folder with a backup copy beside it. Reads never touch the disk after open(); writes are saved
// together at most once a second (changes of the play position alone at most every ten seconds),
// and saves run one after another on a worker thread, each written atomically (write and rename)
// to the file and then to its backup.
// The credential keys are held encrypted in the file (see CredentialVault); their key is looked
// up off this thread after open(), and until it is known they read as "not set".
class SettingsStore : public QObject
{
    Q_OBJECT
public:
    // The shared instance `storage`, created at first use.
    static SettingsStore &instance();

    explicit SettingsStore(QObject *parent = nullptr);
    ~SettingsStore() override;

    // The store's file in the documents folder.
    static QString defaultFilePath();

    // Loads the file (or its backup, or nothing) before any page is built.
    void open(const QString &filePath);
    QString filePath() const { return m_filePath; }

    // An invalid QVariant when the key is absent or holds null ("not set"). Values are bool,
    // qint64, double, QString, QJsonArray or QJsonObject; integers and reals stay apart.
    QVariant read(const QString &key) const;
    // Writing null (or an invalid QVariant) marks the key not set. A QJsonValue is unwrapped.
    void write(const QString &key, const QVariant &value);
    void remove(const QString &key);

    // Waits until every pending save has reached the disk (tests, quitting).
    void flush();

    static bool isProtectedKey(const QString &key);

    // The credential key of this run is known: the credential keys read as what was stored.
    bool isCredentialsReady() const;
    // Credentials are stored that the key of this run does not open. They stay in the file
    // (a later run with the right key reads them) and read as "not set".
    bool credentialsLost() const;

Q_SIGNALS:
    void saveFailed(const QString &message);
    void credentialsReady();

private:
    void unlockCredentials(const QStringList &sealedTexts);
    void scheduleSave(qint64 intervalMs);
    void saveNow();
    QVariant decodeProtected(const QString &key, const QVariant &stored) const;

    QString m_filePath;
    QVariantMap m_values;
    bool m_savePending = false;
    QElapsedTimer m_lastSave;
    CredentialVault *m_vault;
    int m_vaultGeneration = 0;
    struct Saver;
    Saver *m_saver;
    QTimer *m_saveTimer;
};

// `storage` of the whole program.
inline SettingsStore &storage()
{
    return SettingsStore::instance();
}
