#include "http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace localcloud {

namespace {

constexpr size_t kMaxHeadBytes = 64 * 1024;
constexpr int kStopCheckMs = 50;

bool waitFor(int fd, short events, int timeoutMs)
{
    pollfd entry{fd, events, 0};
    int ready;
    do {
        ready = ::poll(&entry, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

int millis(time_t sec, time_t usec)
{
    return int(sec * 1000 + usec / 1000);
}

bool sameName(const std::string &line, size_t length, const char *name)
{
    return length == std::strlen(name) && strncasecmp(line.data(), name, length) == 0;
}

void addressOf(int fd, bool peer, std::string &ip, int &port)
{
    sockaddr_storage address{};
    socklen_t size = sizeof(address);
    if ((peer ? ::getpeername(fd, reinterpret_cast<sockaddr *>(&address), &size)
              : ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size)) != 0)
        return;
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto *v4 = reinterpret_cast<const sockaddr_in *>(&address);
        ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof(text));
        port = ntohs(v4->sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto *v6 = reinterpret_cast<const sockaddr_in6 *>(&address);
        ::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof(text));
        port = ntohs(v6->sin6_port);
    }
    ip = text;
}

// One client connection. A request head is read whole and its Range header renamed before the
// library parses it; the body (its Content-Length) then passes through unread. A head too large to
// hold or a chunked body ends the renaming for the rest of the connection.
class ClientStream : public httplib::Stream
{
public:
    ClientStream(int fd, int readMs, int writeMs)
        : m_fd(fd), m_readMs(readMs), m_writeMs(writeMs)
    {
    }

    bool is_readable() const override { return m_at < m_pending.size() || !m_carry.empty() || waitFor(m_fd, POLLIN, m_readMs); }
    bool is_writable() const override { return waitFor(m_fd, POLLOUT, m_writeMs); }

    ssize_t read(char *ptr, size_t size) override
    {
        if (m_at == m_pending.size() && !refill())
            return -1;
        if (m_at < m_pending.size()) {
            const size_t n = std::min(size, m_pending.size() - m_at);
            std::memcpy(ptr, m_pending.data() + m_at, n);
            m_at += n;
            return ssize_t(n);
        }
        // The rest of a body, straight from the socket.
        const size_t wanted = m_mode == Mode::Body ? std::min(size, m_bodyLeft) : size;
        const ssize_t n = receive(ptr, wanted);
        if (n > 0 && m_mode == Mode::Body && (m_bodyLeft -= size_t(n)) == 0)
            m_mode = Mode::Head;
        return n;
    }

    ssize_t write(const char *ptr, size_t size) override
    {
        if (!is_writable())
            return -1;
        return ::send(m_fd, ptr, size, MSG_NOSIGNAL);
    }

    void get_remote_ip_and_port(std::string &ip, int &port) const override { addressOf(m_fd, true, ip, port); }
    void get_local_ip_and_port(std::string &ip, int &port) const override { addressOf(m_fd, false, ip, port); }
    socket_t socket() const override { return m_fd; }

    // Whether a request arrives within `timeoutMs`; stops early once `running` turns false.
    template <typename Running>
    bool awaitRequest(int timeoutMs, Running running) const
    {
        if (m_at < m_pending.size() || !m_carry.empty())
            return true;
        for (int waited = 0; waited < timeoutMs && running(); waited += kStopCheckMs) {
            if (waitFor(m_fd, POLLIN, std::min(kStopCheckMs, timeoutMs - waited)))
                return true;
        }
        return false;
    }

    // Drops what the library left unread of the request just answered (a reply made before the
    // body was read), so the next request starts at its own first byte.
    void finishRequest()
    {
        if (m_mode == Mode::PassThrough)
            return;
        m_pending.clear();
        m_at = 0;
        char buffer[4096];
        while (m_mode == Mode::Body) {
            const ssize_t n = receive(buffer, std::min(sizeof(buffer), m_bodyLeft));
            if (n <= 0 || (m_bodyLeft -= size_t(n)) == 0)
                m_mode = Mode::Head;
        }
    }

private:
    enum class Mode { Head, Body, PassThrough };

    ssize_t receive(char *ptr, size_t size)
    {
        if (!waitFor(m_fd, POLLIN, m_readMs))
            return -1;
        ssize_t n;
        do {
            n = ::recv(m_fd, ptr, size, 0);
        } while (n < 0 && errno == EINTR);
        return n;
    }

    // Fills m_pending with the next bytes to hand out; false when the connection has none.
    bool refill()
    {
        m_pending.clear();
        m_at = 0;
        if (m_mode != Mode::Head)
            return true; // read() receives the bytes itself
        std::string head = std::move(m_carry);
        m_carry.clear();
        size_t end;
        char buffer[4096];
        while ((end = head.find("\r\n\r\n")) == std::string::npos) {
            const ssize_t n = head.size() > kMaxHeadBytes ? 0 : receive(buffer, sizeof(buffer));
            if (n <= 0) {
                // Too large or cut short: the library sees the bytes as they came and answers them.
                m_mode = Mode::PassThrough;
                m_pending = std::move(head);
                return !m_pending.empty() || n == 0;
            }
            head.append(buffer, size_t(n));
        }
        std::string rest = head.substr(end + 4);
        head.resize(end + 4);
        const size_t bodyLength = rewriteHead(head);
        if (m_mode == Mode::PassThrough) {
            m_pending = head + rest;
            return true;
        }
        const size_t buffered = std::min(rest.size(), bodyLength);
        m_pending = head + rest.substr(0, buffered);
        m_carry = rest.substr(buffered);
        m_bodyLeft = bodyLength - buffered;
        m_mode = m_bodyLeft > 0 ? Mode::Body : Mode::Head;
        return true;
    }

    // Renames the Range header (and drops one sent under the new name), and returns the length of
    // the body that follows; a chunked body switches to pass-through.
    size_t rewriteHead(std::string &head)
    {
        std::string out;
        out.reserve(head.size() + 16);
        size_t bodyLength = 0;
        size_t at = 0;
        bool firstLine = true;
        while (at < head.size()) {
            const size_t next = head.find("\r\n", at);
            std::string line = head.substr(at, next - at);
            at = next + 2;
            const size_t colon = line.find(':');
            if (!firstLine && colon != std::string::npos) {
                const std::string value = line.substr(colon + 1);
                if (sameName(line, colon, kClientRangeHeader))
                    continue;
                if (sameName(line, colon, "Range"))
                    line = std::string(kClientRangeHeader) + ":" + value;
                else if (sameName(line, colon, "Content-Length"))
                    bodyLength = size_t(std::strtoull(value.c_str(), nullptr, 10));
                else if (sameName(line, colon, "Transfer-Encoding"))
                    m_mode = Mode::PassThrough;
            }
            firstLine = false;
            out += line;
            out += "\r\n";
        }
        head = std::move(out);
        return bodyLength;
    }

    const int m_fd;
    const int m_readMs;
    const int m_writeMs;
    Mode m_mode = Mode::Head;
    std::string m_pending;
    size_t m_at = 0;
    std::string m_carry;
    size_t m_bodyLeft = 0;
};

} // namespace

bool HttpServer::process_and_close_socket(socket_t sock)
{
    ClientStream stream(sock, millis(read_timeout_sec_, read_timeout_usec_), millis(write_timeout_sec_, write_timeout_usec_));
    const auto running = [this] { return svr_sock_ != INVALID_SOCKET; };
    bool served = true;
    for (size_t left = keep_alive_max_count_; left > 0 && running(); --left) {
        if (!stream.awaitRequest(int(keep_alive_timeout_sec_ * 1000), running))
            break;
        bool closed = false;
        served = process_request(stream, left == 1 || !running(), closed, nullptr);
        stream.finishRequest();
        if (!served || closed)
            break;
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return served;
}

} // namespace localcloud
