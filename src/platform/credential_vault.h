#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

// Protects credential values at rest: they are encrypted (AES-256-GCM) with a per-user key kept
// by the Secret Service, or, while no Secret Service answers, in a file readable only by the user.
//
// The key is looked up once per run on a worker thread, each Secret Service call bounded by
// SecretServiceTimeout, so a locked keyring or a silent service never holds up the program.
// The key that opens the values already sealed on disk wins, wherever it was found: a key kept
// in the file moves to the Secret Service once that answers, and a key the Secret Service lacks
// is never replaced by a fresh one while the file still holds the right one.
class CredentialVault
{
public:
    static constexpr std::chrono::seconds SecretServiceTimeout{5};

    explicit CredentialVault(QString keyFileFolder);
    ~CredentialVault();
    CredentialVault(const CredentialVault &) = delete;
    CredentialVault &operator=(const CredentialVault &) = delete;

    // Starts the key's lookup. `sealedTexts` are the values sealed on disk, which tell the
    // right key from a stale one; `ready` runs on the worker thread once open() can answer.
    void unlock(const QStringList &sealedTexts, std::function<void()> ready);
    bool isReady() const;
    // Once ready: values are sealed on disk that no key found in this run opens.
    bool keyLost() const;

    // "lv1:" + Base64(nonce | cipher text | tag); an empty text when encryption is impossible.
    // Waits until the key has a home, so call it off the UI thread only.
    QString seal(const QString &plain);
    // The plain text; a null QString before the key is ready or when the key does not open it.
    QString open(const QString &sealed) const;
    static bool isSealed(const QString &text);

private:
    struct State;
    // Finds the key, makes it usable, then gives it one home (on the worker thread).
    static void findKey(const std::shared_ptr<State> &state, const QString &folder, const QStringList &sealedTexts);

    std::shared_ptr<State> m_state;
    QString m_keyFileFolder;
};
