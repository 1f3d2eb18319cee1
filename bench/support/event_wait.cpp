#include "event_wait.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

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

bool waitForPaint(QWidget *widget, const std::function<bool()> &ready, int timeoutMs)
{
    class PaintWatch : public QObject
    {
    public:
        PaintWatch(const std::function<bool()> &ready, QEventLoop &loop)
            : m_ready(ready)
            , m_loop(loop)
        {
        }
        bool painted = false;

    protected:
        bool eventFilter(QObject *, QEvent *event) override
        {
            // The loop quits once this paint and the flush of its window are done.
            if (event->type() == QEvent::Paint && !painted && m_ready()) {
                painted = true;
                m_loop.quit();
            }
            return false;
        }

    private:
        const std::function<bool()> &m_ready;
        QEventLoop &m_loop;
    };
    QEventLoop loop;
    PaintWatch watch(ready, loop);
    widget->installEventFilter(&watch);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    widget->removeEventFilter(&watch);
    return watch.painted;
}

void spinFor(int ms)
{
    runEventLoop(ms);
}
