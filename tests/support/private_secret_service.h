#pragma once

#include <QByteArray>
#include <QProcess>
#include <QTemporaryDir>


namespace lumora::test {

// A session bus of the test's own with a real gnome-keyring-daemon on it, so the credential
// key can meet a Secret Service that answers, one whose keyring is locked (its unlock prompt
// waits on the X display for an answer nobody gives), one that never replies, or none.
// The keyring's files outlive restarts of the daemon, as a user's keyring does. One bus serves
// a whole test program: the process's session-bus connection outlives any one test.
class PrivateSecretService
{
public:
    PrivateSecretService();
    ~PrivateSecretService();

    // Points DBUS_SESSION_BUS_ADDRESS of this process at the private bus, or at no bus.
    void useThisBus() const;
    static void useNoBus();

    // With a password the login keyring is made or unlocked with it; without, it stays locked.
    void startKeyring(const QByteArray &password);
    // Stops the keyring (or the silent service): the bus stays, with nobody behind the name.
    void stopKeyring();
    // Stops the keyring and forgets its keyrings, as a new user's would be.
    void wipeKeyrings();
    // Owns the Secret Service's name on the bus and never answers a call.
    void startSilentService();

    // The credential key item's secret, as another Secret Service client reads it.
    QByteArray storedKey() const;
    // Puts a key of someone else's making into the item.
    void storeKey(const QByteArray &secret) const;

private:
    QProcessEnvironment environment() const;
    QByteArray secretTool(const QStringList &arguments, const QByteArray &input) const;

    QTemporaryDir m_dir;
    QProcess m_bus;
    QProcess m_keyring;
    QByteArray m_address;
    QProcess m_silent;
};

} // namespace lumora::test
