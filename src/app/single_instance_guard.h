#pragma once

#include <QObject>
#include <QStringList>

#include <optional>

class QLocalServer;

// Keeps the program to one instance per user over a local socket (a named pipe on Windows)
// named "LumoraListen", in the user's runtime folder: another user's copy on the same computer
// runs on its own. A second process hands its arguments to the running one and ends; the running
// one answers that it got them and is told through argumentsReceived.
class SingleInstanceGuard : public QObject
{
    Q_OBJECT
public:
    static inline const QString Name = QStringLiteral("LumoraListen");

    enum class Outcome {
        Listening,      // this process is the running instance
        HandedOver,     // the running instance took the arguments: end at once
        HandOverFailed, // an instance holds the socket but did not answer
    };

    // XDG_RUNTIME_DIR/LumoraListen, or LumoraListen-<user id> in the temp folder without one.
    static QString defaultAddress();

    explicit SingleInstanceGuard(QString address = defaultAddress(), QObject *parent = nullptr);

    // Hands the arguments over when another instance runs; otherwise this process becomes the
    // running instance and listens (a WARNING when it cannot). A lock file beside the socket makes
    // the check and the listening one step, so two starts at the same moment cannot both become
    // the running instance nor remove each other's socket.
    Outcome handOverOrListen(const QStringList &arguments);

Q_SIGNALS:
    void argumentsReceived(const QStringList &arguments);

private:
    // Nullopt when no instance answers the connection at all.
    std::optional<Outcome> handOverToRunningInstance(const QStringList &arguments);
    bool listen();
    void readConnection();

    QString m_address;
    QLocalServer *m_server = nullptr;
};
