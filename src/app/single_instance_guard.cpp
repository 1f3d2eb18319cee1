#include "app/single_instance_guard.h"

#include "platform/logger.h"

#include <QDataStream>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStringList>

namespace {
const Logger s_log("SingleInstanceGuard");
constexpr int HandOverTimeoutMs = 2000;
constexpr int LockTimeoutMs = 20000;
} // namespace

SingleInstanceGuard::SingleInstanceGuard(QString name, QObject *parent)
    : QObject(parent)
    , m_name(std::move(name))
{
}

bool SingleInstanceGuard::handOverOrListen(const QStringList &arguments)
{
    QLockFile lock(QDir(QDir::tempPath()).filePath(m_name + QStringLiteral(".lock")));
    // A lock left by a killed start is stale once its process is gone; QLockFile takes it over.
    if (!lock.tryLock(LockTimeoutMs))
        s_log.warning(QStringLiteral("单实例锁文件不可用：%1").arg(int(lock.error())));
    if (handOverToRunningInstance(arguments))
        return true;
    listen();
    return false;
}

bool SingleInstanceGuard::handOverToRunningInstance(const QStringList &arguments)
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(HandOverTimeoutMs))
        return false;
    QByteArray message;
    QDataStream stream(&message, QIODevice::WriteOnly);
    stream << arguments;
    socket.write(message);
    // The running instance may be busy; the bytes wait in the socket until it reads them.
    socket.waitForBytesWritten(HandOverTimeoutMs);
    socket.disconnectFromServer();
    return true;
}

bool SingleInstanceGuard::listen()
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_name)) {
        // A name left behind by a killed instance: nobody answered on it while this process held
        // the lock, so take it over.
        QLocalServer::removeServer(m_name);
        if (!m_server->listen(m_name)) {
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
            if (stream.commitTransaction())
                Q_EMIT argumentsReceived(arguments);
        };
        connect(socket, &QLocalSocket::readyRead, this, read);
        if (socket->bytesAvailable() > 0)
            read();
    }
}
