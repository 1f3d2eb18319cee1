#include "stall_probe.h"

#include <algorithm>

#include <time.h>

namespace {
qint64 threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}
} // namespace

StallProbe::StallProbe()
{
    m_timer.setInterval(5);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        m_worst = std::max(m_worst, m_clock.restart() - 5);
        const qint64 cpu = threadCpuNs();
        m_worstCpuNs = std::max(m_worstCpuNs, cpu - m_lastCpuNs);
        m_lastCpuNs = cpu;
    });
}

void StallProbe::start()
{
    m_worst = 0;
    m_worstCpuNs = 0;
    m_lastCpuNs = threadCpuNs();
    m_clock.start();
    m_timer.start();
}

qint64 StallProbe::stop()
{
    m_timer.stop();
    return m_worst;
}
