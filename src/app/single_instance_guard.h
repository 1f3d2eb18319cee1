#pragma once

#include <QObject>
#include <QStringList>

class QLocalServer;

// Keeps the program to one instance over the local socket (a named pipe on Windows)
// "LumoraListen". A second process hands its arguments to the running one and ends; the running
// one is told through argumentsReceived and brings its window to the front.
class SingleInstanceGuard : public QObject
{
    Q_OBJECT
public:
    static inline const QString Name = QStringLiteral("LumoraListen");

    explicit SingleInstanceGuard(QString name = Name, QObject *parent = nullptr);

    // True when another instance took the arguments: this process should end at once. Otherwise
    // this process becomes the running instance and listens (a WARNING when it cannot). A lock
    // file beside the socket makes the check and the listening one step, so two starts at the
    // same moment cannot both become the running instance nor remove each other's socket.
    bool handOverOrListen(const QStringList &arguments);

Q_SIGNALS:
    void argumentsReceived(const QStringList &arguments);

private:
    bool handOverToRunningInstance(const QStringList &arguments);
    bool listen();
    void readConnection();

    QString m_name;
    QLocalServer *m_server = nullptr;
};
