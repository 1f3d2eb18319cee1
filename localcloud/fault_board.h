#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <mutex>
#include <optional>

namespace httplib {
class Server;
}

namespace localcloud {

// Faults a test arms for the next requests whose target (path and query) starts with a prefix,
// to see how a client copes with a broken service. A bare path matches every query of it; a
// whole signed address matches that address alone. Each armed fault serves `count` requests and
// is then gone.
class FaultBoard
{
public:
    enum class Kind {
        Reset,       // the reply stops after `afterBytes` bytes of its body and the connection closes
        Delay,       // the request waits `delayMs` before it is served as usual
        Status,      // the request is answered with `status` and `body` instead
        Malformed,   // the request is answered 200 with a body that is not JSON
        DropField,   // the reply's JSON loses every member named `field`, at any depth
        Expire,      // a transfer address is refused as expired, however long it has left
        Throttle,    // the reply's body goes out at `bytesPerSecond`
    };

    struct Fault
    {
        Kind kind = Kind::Reset;
        QString pathPrefix;
        int count = 1;
        int delayMs = 0;
        qint64 afterBytes = 0;
        int status = 500;
        QByteArray body;
        QString field;
        qint64 bytesPerSecond = 0;
    };

    // Bounds of what one fault may ask, so a request cannot tie up the service.
    static constexpr int MaxCount = 1000;
    static constexpr int MaxDelayMs = 60000;
    static constexpr int MaxBodyBytes = 64 * 1024;
    static constexpr int MaxArmed = 64;

    // Throws BadInput when the fault is out of bounds or too many are armed.
    void arm(const Fault &fault);
    int clear();
    // The first armed fault for the request target, counted as used.
    std::optional<Fault> take(const std::string &target);

    // Lets the armed faults act on every request of the server.
    void install(httplib::Server &http);

private:
    std::mutex m_mutex;
    QList<Fault> m_faults;
};

} // namespace localcloud
