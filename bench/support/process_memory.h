#pragma once

#include <QString>

// A memory figure of a process from its /proc status ("VmRSS" resident now, "VmHWM" its peak), in
// KiB; -1 when the process or the field is not there. `process` is a process id or "self".
qint64 processMemoryKiB(const QString &process, const char *field);
