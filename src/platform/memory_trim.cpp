#include "platform/memory_trim.h"

#include <QCoreApplication>
#include <QTimer>

#include <malloc.h>

namespace {
constexpr int SettleMs = 1000;
}

void MemoryTrim::limitArenas()
{
    mallopt(M_ARENA_MAX, 2);
}

void MemoryTrim::trimSoon()
{
    static QTimer *timer = [] {
        auto *t = new QTimer(QCoreApplication::instance());
        t->setSingleShot(true);
        t->setInterval(SettleMs);
        QObject::connect(t, &QTimer::timeout, [] { malloc_trim(0); });
        return t;
    }();
    timer->start();
}
