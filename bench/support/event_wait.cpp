#include "event_wait.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace {
// Runs the event loop for `ms` milliseconds, sleeping while there is nothing to do, so the
// UI thread's CPU time stays the program's own.
void runEventLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}
} // namespace

bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        runEventLoop(5);
    return done();
}

void spinFor(int ms)
{
    runEventLoop(ms);
}
