#include "app/single_instance_guard.h"

#include "platform/logger.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStringList>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace {
const Logger s_log("SingleInstanceGuard");
constexpr int ConnectTimeoutMs = 2000;
// The running instance answers from its UI thread: a few seconds of a busy start are allowed.
constexpr int AnswerTimeoutMs = 5000;
constexpr int LockTimeoutMs = 20000;
// The running instance's answer once it has read the arguments.
constexpr char Received = '\x06';
} // namespace

QString SingleInstanceGuard::defaultAddress()
{
#ifdef Q_OS_WIN
    return Name;
#else
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return QDir(runtime).filePath(Name);
    return QDir(QDir::tempPath()).filePath(Name + u'-' + QString::number(::getuid()));
#endif
}

SingleInstanceGuard::SingleInstanceGuard(QString address, QObject *parent)
    : QObject(parent)
    , m_address(std::move(address))
{
}

SingleInstanceGuard::Outcome SingleInstanceGuard::handOverOrListen(const QStringList &arguments)
{
    QLockFile lock(m_address + QStringLiteral(".lock"));
    // A lock left by a killed start is stale once its process is gone; QLockFile takes it over.
    if (!lock.tryLock(LockTimeoutMs))
        s_log.warning(QStringLiteral("单实例锁文件不可用：%1").arg(int(lock.error())));
    if (const std::optional<Outcome> handOver = handOverToRunningInstance(arguments))
        return *handOver;
    listen();
    return Outcome::Listening;
}

std::optional<SingleInstanceGuard::Outcome> SingleInstanceGuard::handOverToRunningInstance(const QStringList &arguments)
{
    QLocalSocket socket;
    socket.connectToServer(m_address);
    if (!socket.waitForConnected(ConnectTimeoutMs))
        return std::nullopt;
    QByteArray message;
    QDataStream stream(&message, QIODevice::WriteOnly);
    stream << arguments;
    socket.write(message);
    char answer = 0;
    const bool answered = socket.waitForReadyRead(AnswerTimeoutMs) && socket.getChar(&answer) && answer == Received;
    socket.disconnectFromServer();
    if (!answered) {
        s_log.warning(QStringLiteral("运行中的实例没有回应：") + socket.errorString());
        return Outcome::HandOverFailed;
    }
    return Outcome::HandedOver;
}

bool SingleInstanceGuard::listen()
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_address)) {
        // A name left behind by a killed instance: nobody answered on it while this process held
        // the lock, so take it over.
        QLocalServer::removeServer(m_address);
        if (!m_server->listen(m_address)) {
            s_log.warning(QStringLiteral("单实例监听失败：") + m_server->errorString());
            return false;
        }
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstanceGuard::readConnection);
    return true;
}

void SingleInstanceGuard::readConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto read = [this, socket] {
            QDataStream stream(socket);
            stream.startTransaction();
            QStringList arguments;
            stream >> arguments;
            if (!stream.commitTransaction())
                return;
            socket->putChar(Received);
            Q_EMIT argumentsReceived(arguments);
        };
        connect(socket, &QLocalSocket::readyRead, this, read);
        if (socket->bytesAvailable() > 0)
            read();
    }
}
