#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <tuple>
#include <utility>

// Measures the longest time the calling (UI) thread's event loop went without turning. The time
// the thread only waited for a CPU (its run-queue wait in /proc/<tid>/schedstat) is taken out:
// on a loaded two-core machine the scheduler alone can hold a runnable thread back for hundreds
// of milliseconds, and that is no stall of ours. Time the thread computed or slept in a blocking
// call still counts.
class UiStallProbe : public QObject
{
public:
    explicit UiStallProbe(int intervalMs = 10)
        : m_intervalNs(qint64(intervalMs) * 1000000)
    {
        const QByteArray path = "/proc/self/task/" + QByteArray::number(qint64(::syscall(SYS_gettid))) + "/schedstat";
        m_schedstat = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(intervalMs);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
        restart();
        m_timer.start();
    }
    ~UiStallProbe() override
    {
        if (m_schedstat >= 0)
            ::close(m_schedstat);
    }

    void restart()
    {
        m_clock.start();
        m_lastNs = 0;
        std::tie(m_lastRanNs, m_lastWaitNs) = schedstat();
        m_longestNs = 0;
        m_longestRanNs = 0;
    }
    qint64 longestStallMs() const { return m_longestNs / 1000000; }
    QString describe() const
    {
        return QStringLiteral("the UI thread stalled %1 ms (%2 ms of it on a CPU)")
            .arg(m_longestNs / 1000000).arg(m_longestRanNs / 1000000);
    }

private:
    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        const auto [ran, wait] = schedstat();
        const qint64 stall = (now - m_lastNs) - (wait - m_lastWaitNs) - m_intervalNs;
        if (stall > m_longestNs) {
            m_longestNs = stall;
            m_longestRanNs = ran - m_lastRanNs;
        }
        m_lastNs = now;
        m_lastRanNs = ran;
        m_lastWaitNs = wait;
    }

    // The first two fields of schedstat: nanoseconds on a CPU, and runnable but waiting for one.
    std::pair<qint64, qint64> schedstat() const
    {
        char text[128] = {};
        unsigned long long ran = 0, waited = 0;
        if (m_schedstat < 0 || ::pread(m_schedstat, text, sizeof text - 1, 0) <= 0
            || std::sscanf(text, "%llu %llu", &ran, &waited) != 2)
            return {0, 0};
        return {qint64(ran), qint64(waited)};
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    const qint64 m_intervalNs;
    int m_schedstat = -1;
    qint64 m_lastNs = 0;
    qint64 m_lastRanNs = 0;
    qint64 m_lastWaitNs = 0;
    qint64 m_longestNs = 0;
    qint64 m_longestRanNs = 0;
};
