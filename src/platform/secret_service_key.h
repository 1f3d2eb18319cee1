#pragma once

#include <QByteArray>

#include <chrono>
#include <functional>

typedef struct _GAsyncResult GAsyncResult;
typedef struct _GCancellable GCancellable;
typedef struct _GMainContext GMainContext;
typedef struct _SecretService SecretService;

// The credential key's item in the Secret Service. Each call runs on the calling thread with a
// main context of its own and gives up after the time-out, so a locked keyring whose unlock
// prompt nobody answers, or a service that never replies, only costs that long.
// Each instance opens a service object of its own (never the shared default one, whose calls
// would belong to another thread's main context).
class SecretServiceKey
{
public:
    enum class Status { Found, Absent, Unavailable };
    struct Lookup
    {
        Status status = Status::Unavailable;
        QByteArray key;
    };

    explicit SecretServiceKey(std::chrono::milliseconds timeout);
    ~SecretServiceKey();
    SecretServiceKey(const SecretServiceKey &) = delete;
    SecretServiceKey &operator=(const SecretServiceKey &) = delete;

    // Unavailable when there is no bus or service, on an error, a time-out, or an item that
    // stays locked.
    Lookup lookup();
    // Stores or replaces the item; false when the service refused it or did not answer in time.
    bool store(const QByteArray &key);

private:
    struct Call;
    // Starts one asynchronous call with the given cancellable, callback and callback data.
    using Start = std::function<void(GCancellable *, void (*)(struct _GObject *, GAsyncResult *, void *), void *)>;
    // Runs one call to its end or to the deadline; the finished result (owned by the caller) or null.
    GAsyncResult *await(const Start &start);
    bool connect();

    std::chrono::milliseconds m_timeout;
    std::chrono::steady_clock::time_point m_deadline;
    GMainContext *m_context;
    SecretService *m_service = nullptr;
    bool m_gaveUp = false;
};
