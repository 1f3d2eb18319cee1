#include "private_secret_service.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace lumora::test {

namespace {
// Owns the Secret Service's name and never reads a message, so every call waits for ever.
const char *SilentService = R"(
import dbus, sys, time
bus = dbus.bus.BusConnection(sys.argv[1])
bus.request_name("org.freedesktop.secrets")
print("owned", flush=True)
time.sleep(86400)
)";

// The standard service folder lets the keyring start its prompter when it has to ask the user;
// the keyring itself is started by the test, never by activation.
QByteArray busConfig(const QString &socket, const QString &services)
{
    return QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=%1</listen>
  <servicedir>%2</servicedir>
  <auth>EXTERNAL</auth>
  <policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>
)").arg(socket, services).toUtf8();
}

void stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(10000))
        process.kill();
    process.waitForFinished(10000);
}

bool nameOwned(const QByteArray &address)
{
    QProcess ask;
    ask.start(QStringLiteral("dbus-send"), {QStringLiteral("--bus=") + QString::fromUtf8(address), QStringLiteral("--print-reply"),
                                           QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                           QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
                                           QStringLiteral("string:org.freedesktop.secrets")});
    ask.waitForFinished(10000);
    return ask.readAllStandardOutput().contains("boolean true");
}
} // namespace

PrivateSecretService::PrivateSecretService()
{
    for (const char *folder : {"home", "data", "runtime"})
        QDir(m_dir.path()).mkpath(QString::fromLatin1(folder));
    QFile::setPermissions(m_dir.filePath(QStringLiteral("runtime")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile config(m_dir.filePath(QStringLiteral("bus.conf")));
    config.open(QIODevice::WriteOnly);
    const QString services = m_dir.filePath(QStringLiteral("services"));
    QDir().mkpath(services);
    for (const char *prompter : {"org.gnome.keyring.SystemPrompter.service", "org.gnome.keyring.PrivatePrompter.service"})
        QFile::copy(QStringLiteral("/usr/share/dbus-1/services/") + QString::fromLatin1(prompter), services + u'/' + QString::fromLatin1(prompter));
    config.write(busConfig(m_dir.filePath(QStringLiteral("bus")), services));
    config.close();
    m_bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                                                QStringLiteral("--print-address")});
    if (m_bus.waitForReadyRead(20000))
        m_address = m_bus.readLine().trimmed();
    if (m_address.isEmpty())
        qFatal("the private session bus did not start");
}

PrivateSecretService::~PrivateSecretService()
{
    stopKeyring();
    stop(m_bus);
}

QProcessEnvironment PrivateSecretService::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(m_address));
    env.insert(QStringLiteral("HOME"), m_dir.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath(QStringLiteral("runtime")));
    return env;
}

void PrivateSecretService::useThisBus() const
{
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_address);
}

void PrivateSecretService::useNoBus()
{
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

void PrivateSecretService::startKeyring(const QByteArray &password)
{
    stopKeyring();
    m_keyring.setProcessEnvironment(environment());
    QStringList arguments{QStringLiteral("--foreground"), QStringLiteral("--components=secrets")};
    if (!password.isEmpty())
        arguments << QStringLiteral("--unlock");
    m_keyring.start(QStringLiteral("gnome-keyring-daemon"), arguments);
    m_keyring.write(password);
    m_keyring.closeWriteChannel();
    QTRY_VERIFY_WITH_TIMEOUT(nameOwned(m_address), 20000);
}

void PrivateSecretService::stopKeyring()
{
    stop(m_keyring);
    stop(m_silent);
}

void PrivateSecretService::wipeKeyrings()
{
    stopKeyring();
    QDir(m_dir.filePath(QStringLiteral("data/keyrings"))).removeRecursively();
}

void PrivateSecretService::startSilentService()
{
    m_silent.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(SilentService), QString::fromUtf8(m_address)});
    QVERIFY(m_silent.waitForReadyRead(20000));
    QTRY_VERIFY_WITH_TIMEOUT(nameOwned(m_address), 20000);
}

QByteArray PrivateSecretService::secretTool(const QStringList &arguments, const QByteArray &input) const
{
    QProcess tool;
    tool.setProcessEnvironment(environment());
    tool.start(QStringLiteral("secret-tool"), arguments);
    tool.write(input);
    tool.closeWriteChannel();
    tool.waitForFinished(20000);
    return tool.readAllStandardOutput();
}

QByteArray PrivateSecretService::storedKey() const
{
    return secretTool({QStringLiteral("lookup"), QStringLiteral("purpose"), QStringLiteral("settings")}, {}).trimmed();
}

void PrivateSecretService::storeKey(const QByteArray &secret) const
{
    secretTool({QStringLiteral("store"), QStringLiteral("--label=key"), QStringLiteral("xdg:schema"),
                QStringLiteral("org.lumora.CredentialKey"), QStringLiteral("purpose"), QStringLiteral("settings")},
               secret);
}

} // namespace lumora::test
