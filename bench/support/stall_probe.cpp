/*
 * Measures how late a 5 ms timer ticks while the event loop is busy, and waits on conditions with
 * events still running.
 */
#include "stall_probe.h"

#include <QCoreApplication>

#include <algorithm>

StallProbe::StallProbe()
{
    m_timer.setInterval(5);
    // Ticks 42 ms apart count as 37; restart() also begins the next gap.
    QObject::connect(&m_timer, &QTimer::timeout, [this] { m_worst = std::max(m_worst, m_clock.restart() - 5); });
}

void StallProbe::start()
{
    m_worst = 0;
    m_clock.start();
    m_timer.start();
}

qint64 StallProbe::stop()
{
    m_timer.stop();
    return m_worst;
}

bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Asked again, so a condition met as time ran out still counts.
    return done();
}
