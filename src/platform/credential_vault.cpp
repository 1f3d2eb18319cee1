#include "platform/credential_vault.h"

#include "platform/logger.h"
#include "platform/secret_service_key.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <QRandomGenerator>

#include <nettle/gcm.h>
#include <nettle/memops.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {
const Logger s_log("CredentialVault");
constexpr int KeySize = 32;
constexpr int NonceSize = 12;
constexpr int TagSize = 16;
const QString Prefix = QStringLiteral("lv1:");

QByteArray randomBytes(int size)
{
    // The system's generator is the kernel's cryptographic source.
    QByteArray bytes(size, '\0');
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return bytes;
}

const uint8_t *bytesOf(const QByteArray &array)
{
    return reinterpret_cast<const uint8_t *>(array.constData());
}

// Nettle rather than OpenSSL: one cipher needs no library set-up, and OpenSSL's (its configuration
// file, its providers) kept about 2 MiB of its code resident for the rest of the run.
gcm_aes256_ctx gcmContext(const QByteArray &key, const QByteArray &nonce)
{
    gcm_aes256_ctx ctx;
    gcm_aes256_set_key(&ctx, bytesOf(key));
    gcm_aes256_set_iv(&ctx, size_t(nonce.size()), bytesOf(nonce));
    return ctx;
}

QByteArray gcmEncrypt(const QByteArray &key, const QByteArray &nonce, const QByteArray &plain, QByteArray *tag)
{
    gcm_aes256_ctx ctx = gcmContext(key, nonce);
    QByteArray cipher(plain.size(), '\0');
    gcm_aes256_encrypt(&ctx, size_t(plain.size()), reinterpret_cast<uint8_t *>(cipher.data()), bytesOf(plain));
    tag->resize(TagSize);
    gcm_aes256_digest(&ctx, TagSize, reinterpret_cast<uint8_t *>(tag->data()));
    return cipher;
}

// A null array when the tag does not match: the text was sealed with another key or altered.
QByteArray gcmDecrypt(const QByteArray &key, const QByteArray &nonce, const QByteArray &cipher, const QByteArray &tag)
{
    gcm_aes256_ctx ctx = gcmContext(key, nonce);
    QByteArray plain(cipher.size(), '\0');
    gcm_aes256_decrypt(&ctx, size_t(cipher.size()), reinterpret_cast<uint8_t *>(plain.data()), bytesOf(cipher));
    uint8_t digest[TagSize];
    gcm_aes256_digest(&ctx, TagSize, digest);
    if (!memeql_sec(digest, tag.constData(), TagSize))
        return {};
    return plain.isEmpty() ? QByteArray("", 0) : plain;
}

QString sealWith(const QByteArray &key, const QString &plain)
{
    if (key.size() != KeySize)
        return {};
    const QByteArray nonce = randomBytes(NonceSize);
    QByteArray tag;
    const QByteArray cipher = gcmEncrypt(key, nonce, plain.toUtf8(), &tag);
    return Prefix + QString::fromLatin1((nonce + cipher + tag).toBase64());
}

QString openWith(const QByteArray &key, const QString &sealed)
{
    if (!CredentialVault::isSealed(sealed) || key.size() != KeySize)
        return {};
    const QByteArray raw = QByteArray::fromBase64(sealed.mid(Prefix.size()).toLatin1());
    if (raw.size() < NonceSize + TagSize)
        return {};
    const QByteArray plain = gcmDecrypt(key, raw.left(NonceSize), raw.mid(NonceSize, raw.size() - NonceSize - TagSize), raw.right(TagSize));
    if (plain.isNull())
        return {};
    return QString::fromUtf8(plain);
}

// The key opens what is sealed on disk (any key does when nothing is).
bool opensAll(const QByteArray &key, const QStringList &sealedTexts)
{
    if (key.size() != KeySize)
        return false;
    return std::all_of(sealedTexts.begin(), sealedTexts.end(),
                       [&](const QString &sealed) { return !openWith(key, sealed).isNull(); });
}

QString keyFilePath(const QString &folder)
{
    return folder + QStringLiteral("/.lumora-credential-key");
}

QByteArray readKeyFile(const QString &folder)
{
    QFile file(keyFilePath(folder));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray key = QByteArray::fromBase64(file.readAll().trimmed());
    return key.size() == KeySize ? key : QByteArray();
}

bool writeKeyFile(const QString &folder, const QByteArray &key)
{
    QDir().mkpath(folder);
    QSaveFile file(keyFilePath(folder));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(key.toBase64());
    return file.commit();
}
} // namespace

struct CredentialVault::State
{
    enum class Phase { Looking, Ready, Settled };

    mutable std::mutex mutex;
    std::condition_variable settled;
    Phase phase = Phase::Looking;
    QByteArray key;
    bool lost = false;
    // Guarded by its own mutex, which the vault's destructor takes to stop the call for good.
    std::mutex readyMutex;
    std::function<void()> ready;

    void publish(const QByteArray &found, bool keyLost)
    {
        {
            std::lock_guard lock(mutex);
            key = found;
            lost = keyLost;
            phase = Phase::Ready;
        }
        std::lock_guard lock(readyMutex);
        if (ready)
            ready();
    }

    void settle(const QByteArray &finalKey)
    {
        {
            std::lock_guard lock(mutex);
            key = finalKey;
            phase = Phase::Settled;
        }
        settled.notify_all();
    }
};

CredentialVault::CredentialVault(QString keyFileFolder)
    : m_state(std::make_shared<State>())
    , m_keyFileFolder(std::move(keyFileFolder))
{
}

CredentialVault::~CredentialVault()
{
    // The lookup may outlive the vault; it must not call back into a store that is gone.
    std::lock_guard lock(m_state->readyMutex);
    m_state->ready = nullptr;
}

void CredentialVault::unlock(const QStringList &sealedTexts, std::function<void()> ready)
{
    {
        std::lock_guard lock(m_state->readyMutex);
        m_state->ready = std::move(ready);
    }
    // Detached: a Secret Service that ignores even a cancel must not hold up quitting.
    std::thread([state = m_state, folder = m_keyFileFolder, sealedTexts] { findKey(state, folder, sealedTexts); }).detach();
}

bool CredentialVault::isReady() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->phase != State::Phase::Looking;
}

bool CredentialVault::keyLost() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->phase != State::Phase::Looking && m_state->lost;
}

bool CredentialVault::isSealed(const QString &text)
{
    return text.startsWith(Prefix);
}

QString CredentialVault::seal(const QString &plain)
{
    std::unique_lock lock(m_state->mutex);
    m_state->settled.wait(lock, [this] { return m_state->phase == State::Phase::Settled; });
    return sealWith(m_state->key, plain);
}

QString CredentialVault::open(const QString &sealed) const
{
    QByteArray key;
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->phase == State::Phase::Looking)
            return {};
        key = m_state->key;
    }
    return openWith(key, sealed);
}

void CredentialVault::findKey(const std::shared_ptr<State> &state, const QString &folder, const QStringList &sealedTexts)
{
    using Status = SecretServiceKey::Status;
    const QByteArray fileKey = readKeyFile(folder);
    SecretServiceKey secretService(std::chrono::duration_cast<std::chrono::milliseconds>(SecretServiceTimeout));
    SecretServiceKey::Lookup found = secretService.lookup();
    if (found.status == Status::Found && found.key.size() != KeySize)
        found.status = Status::Absent;

    QByteArray key;
    if (found.status == Status::Found && (opensAll(found.key, sealedTexts) || !opensAll(fileKey, sealedTexts)))
        key = found.key;
    else
        key = fileKey.isEmpty() ? randomBytes(KeySize) : fileKey;
    const bool lost = !opensAll(key, sealedTexts);
    if (lost)
        s_log.warning(QStringLiteral("已保存的凭据无法用现有的密钥解密，需要重新登录"));
    state->publish(key, lost);

    // Then the key gets one home: the Secret Service whenever it answers, else the file.
    bool inSecretService = found.status == Status::Found && key == found.key;
    if (!inSecretService && found.status != Status::Unavailable)
        inSecretService = secretService.store(key);
    if (inSecretService && !fileKey.isEmpty()) {
        QFile::remove(keyFilePath(folder));
        if (key == fileKey)
            s_log.info(QStringLiteral("凭据密钥已从文件移入系统密钥服务"));
    } else if (!inSecretService) {
        s_log.warning(QStringLiteral("系统密钥服务不可用，凭据密钥存于仅当前用户可读的文件"));
        if (key != fileKey && !writeKeyFile(folder, key)) {
            s_log.severe(QStringLiteral("凭据密钥文件无法写入：") + keyFilePath(folder));
            key.clear();
        }
    }
    state->settle(key);
}
