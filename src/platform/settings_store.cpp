/*
 * Keeps the settings in memory as a QVariantMap and mirrors them to a JSON file and its backup.
 * open() fills the map; read() and write() work on the map, and changes start a timer whose end
 * hands a snapshot to a one-thread pool for sealing, encoding and writing. Credentials loaded from
 * the file stay sealed in the map, listed in stillSealed, until a read opens them or a write
 * replaces them. Pool jobs hold a raw pointer to the vault, so flush() has to come before the
 * vault is replaced or deleted.
 */
#include "platform/settings_store.h"

#include "platform/credential_vault.h"
#include "platform/json_text.h"
#include "platform/logger.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QPointer>
#include <QSet>
#include <QThreadPool>
#include <QTimer>

namespace {
const Logger s_log("SettingsStore");
constexpr qint64 MinimumSaveIntervalMs = 1000;
// The play position changes many times a second, and each save seals, encodes and writes the
// whole file twice: its changes alone reach the disk at most this often. Any other write, flush()
// and quitting take them along at once.
constexpr qint64 PositionSaveIntervalMs = 10000;

bool isPositionKey(const QString &key)
{
    return key == QLatin1String("playProgress");
}

// A missing file gives nullopt just as an unopenable one does, so open() checks existence itself
// to tell a first start from a damaged file.
std::optional<QVariantMap> readObjectFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return JsonText::decode(file.readAll());
}

// QSaveFile writes to a temporary file and renames it in commit(), so a failure before that leaves
// the previous content in place. The error text is set only when false is returned.
bool writeFileAtomically(const QString &path, const QByteArray &content, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit()) {
        *error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return true;
}

QString backupPathOf(const QString &path)
{
    return path + QStringLiteral(".bak");
}

// The next save replaces an unreadable file: a copy of it stays beside it, so what it still
// holds is not lost.
void keepAside(const QString &path)
{
    const QString aside = path + QStringLiteral(".corrupt");
    // QFile::copy() does not overwrite, so an earlier copy has to go first; only the latest
    // unreadable file is kept.
    QFile::remove(aside);
    if (!QFile::copy(path, aside))
        s_log.warning(QStringLiteral("无法保留无法读取的设置文件：") + aside);
}
} // namespace

// Saves run on one worker thread, one after another, so the UI thread never waits for the disk.
struct SettingsStore::Saver
{
    QThreadPool pool;
    QSet<QString> stillSealed; // credential values loaded from the file and not read yet
    // With a single thread the jobs run in the order they were queued, so an older snapshot cannot
    // overwrite a newer one.
    Saver() { pool.setMaxThreadCount(1); }
};

SettingsStore &SettingsStore::instance()
{
    // Nothing here deletes the shared store, so the last save at quitting depends on a call to
    // flush(), not on the destructor.
    static SettingsStore *store = new SettingsStore;
    return *store;
}

SettingsStore::SettingsStore(QObject *parent)
    : QObject(parent)
    , m_vault(nullptr)
    , m_saver(new Saver)
    , m_saveTimer(new QTimer(this))
{
    m_saveTimer->setSingleShot(true);
    connect(m_saveTimer, &QTimer::timeout, this, &SettingsStore::saveNow);
}

SettingsStore::~SettingsStore()
{
    flush();
    delete m_saver;
    delete m_vault;
}

QString SettingsStore::defaultFilePath()
{
    return Paths::documentsDir() + QStringLiteral("/LumoraSettings.json");
}

bool SettingsStore::isProtectedKey(const QString &key)
{
    return key == QLatin1String("token") || key == QLatin1String("aliYunAccessToken");
}

void SettingsStore::open(const QString &filePath)
{
    // A pending save of the previous file must finish with its own path, values and vault before
    // these are replaced below.
    flush();
    m_filePath = filePath;
    m_values = {};
    m_saver->stillSealed.clear();

    const bool exists = QFileInfo::exists(filePath);
    if (std::optional<QVariantMap> main = readObjectFile(filePath)) {
        m_values = *main;
    } else {
        if (exists) {
            s_log.warning(QStringLiteral("设置文件无法读取，尝试备份文件：") + filePath);
            keepAside(filePath);
        }
        if (std::optional<QVariantMap> backup = readObjectFile(backupPathOf(filePath))) {
            m_values = *backup;
            // The values came from the backup, so a save is due to restore the main file even
            // though no setting changed.
            scheduleSave(MinimumSaveIntervalMs);
        } else if (exists) {
            s_log.warning(QStringLiteral("备份文件也无法读取，以空设置启动"));
            scheduleSave(MinimumSaveIntervalMs);
        }
    }
    QStringList sealedTexts;
    for (auto it = m_values.begin(); it != m_values.end(); ++it) {
        if (isProtectedKey(it.key()) && it.value().typeId() == QMetaType::QString) {
            m_saver->stillSealed.insert(it.key());
            sealedTexts.append(it.value().toString());
        }
    }
    unlockCredentials(sealedTexts);
}

void SettingsStore::unlockCredentials(const QStringList &sealedTexts)
{
    delete m_vault;
    m_vault = new CredentialVault(QFileInfo(m_filePath).absolutePath());
    // Opening again raises the number, so a callback queued for an earlier vault (1 against 2,
    // say) no longer announces readiness.
    const int generation = ++m_vaultGeneration;
    m_vault->unlock(sealedTexts, [this, generation] {
        QMetaObject::invokeMethod(this, [this, generation] {
            if (generation == m_vaultGeneration)
                Q_EMIT credentialsReady();
        }, Qt::QueuedConnection);
    });
}

bool SettingsStore::isCredentialsReady() const
{
    return !m_vault || m_vault->isReady(); // a store never opened holds nothing sealed
}

bool SettingsStore::credentialsLost() const
{
    return m_vault && m_vault->keyLost();
}

QVariant SettingsStore::read(const QString &key) const
{
    const QVariant value = m_values.value(key);
    if (JsonText::isNull(value))
        return {};
    if (m_saver->stillSealed.contains(key))
        return decodeProtected(key, value);
    return value;
}

QVariant SettingsStore::decodeProtected(const QString &key, const QVariant &stored) const
{
    // Unopened values stay sealed in the file, so that the run that has their key reads them.
    const QString plain = m_vault->open(stored.toString());
    if (plain.isNull())
        return {};
    // The first successful read caches the plain text, which is why a const method changes the
    // map. Leaving stillSealed also tells the next save to seal the value again.
    auto *self = const_cast<SettingsStore *>(this);
    self->m_saver->stillSealed.remove(key);
    self->m_values.insert(key, plain);
    return plain;
}

void SettingsStore::write(const QString &key, const QVariant &value)
{
    // The new value is plain text. Were the key still listed as sealed, read() would try to open
    // it and a save would write it to disk unsealed.
    m_saver->stillSealed.remove(key);
    m_values.insert(key, JsonText::normalised(value));
    scheduleSave(isPositionKey(key) ? PositionSaveIntervalMs : MinimumSaveIntervalMs);
}

void SettingsStore::remove(const QString &key)
{
    m_saver->stillSealed.remove(key);
    m_values.remove(key);
    scheduleSave(MinimumSaveIntervalMs);
}

void SettingsStore::scheduleSave(qint64 intervalMs)
{
    if (m_filePath.isEmpty())
        return;
    // After a save, further writes wait out the interval and go to disk together.
    const qint64 sinceLastSave = m_lastSave.isValid() ? m_lastSave.elapsed() : intervalMs;
    // A position change 2000 ms after the last save waits 10000 - 2000 = 8000 ms; another setting
    // changed at 3000 ms gives max(0, 1000 - 3000) = 0 and goes at once. The first save of a run
    // has no wait.
    const qint64 delay = std::max<qint64>(0, intervalMs - sinceLastSave);
    // An earlier deadline stands; a shorter delay restarts the timer.
    if (m_savePending && m_saveTimer->remainingTime() <= delay)
        return;
    m_savePending = true;
    m_saveTimer->start(int(delay));
}

void SettingsStore::saveNow()
{
    if (!m_savePending)
        return;
    m_savePending = false;
    m_saveTimer->stop();
    m_lastSave.start();
    // The job works on copies, so the map may change while the worker encodes.
    const QVariantMap snapshot = m_values;
    const QSet<QString> sealed = m_saver->stillSealed;
    const QString path = m_filePath;
    CredentialVault *vault = m_vault;
    QPointer<SettingsStore> self(this);
    m_saver->pool.start([=] {
        QVariantMap content = snapshot;
        for (auto it = content.begin(); it != content.end(); ++it) {
            // Values still sealed are written back as they were loaded; sealing them a second time
            // would make them unreadable.
            if (!isProtectedKey(it.key()) || it.value().typeId() != QMetaType::QString || sealed.contains(it.key()))
                continue;
            const QString sealedText = vault->seal(it.value().toString());
            if (sealedText.isEmpty())
                it.value() = QVariant::fromValue(nullptr); // never written in clear
            else
                it.value() = sealedText;
        }
        const QByteArray text = JsonText::encode(content);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QString error;
        // The backup is touched only after the main file has been written, so a failed first write
        // leaves the older backup as it was.
        if (writeFileAtomically(path, text, &error) && writeFileAtomically(backupPathOf(path), text, &error))
            return;
        s_log.severe(QStringLiteral("设置保存失败：") + error);
        QMetaObject::invokeMethod(self, [self, error] {
            if (self)
                Q_EMIT self->saveFailed(error);
        }, Qt::QueuedConnection);
    });
}

void SettingsStore::flush()
{
    if (m_savePending)
        saveNow();
    m_saver->pool.waitForDone();
}
