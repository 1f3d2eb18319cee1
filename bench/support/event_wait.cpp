#include "event_wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>

bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

void spinFor(int ms)
{
    waitFor([] { return false; }, ms);
}
