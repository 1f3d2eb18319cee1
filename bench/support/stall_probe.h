#pragma once

#include <QElapsedTimer>
#include <QTimer>

// The longest gap between two ticks of a 5 ms timer, minus the 5 ms: how long the UI thread
// could not answer. On a machine loaded by other work that gap is mostly waiting for a core, so
// the probe also keeps the most CPU time the UI thread spent between two ticks.
class StallProbe
{
public:
    StallProbe();
    void start();
    // The longest stall since start(), in milliseconds.
    qint64 stop();
    // The most CPU time of the UI thread between two ticks since start(), in milliseconds.
    double worstCpuMs() const { return m_worstCpuNs / 1e6; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_worst = 0;
    qint64 m_lastCpuNs = 0;
    qint64 m_worstCpuNs = 0;
};
