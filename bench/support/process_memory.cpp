/*
 * Scans a process's /proc status text for one field's number.
 */
#include "process_memory.h"

#include <QFile>

qint64 processMemoryKiB(const QString &process, const char *field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(process));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The colon stops a field from matching a longer name that begins with it.
    const QByteArray name = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        // "VmRSS:   2048 kB" gives 2048.
        if (line.startsWith(name))
            return line.mid(name.size()).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}
