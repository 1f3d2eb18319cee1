#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <functional>

// The longest gap between two ticks of a 5 ms timer, minus the 5 ms: how long the UI thread
// could not answer.
class StallProbe
{
public:
    StallProbe();
    void start();
    // The longest stall since start(), in milliseconds.
    qint64 stop();

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_worst = 0;
};

// Runs the event loop until `done` or the time-out; returns `done()`.
bool waitFor(const std::function<bool()> &done, int timeoutMs = 60000);
