#pragma once

#include <QByteArray>
#include <QFile>

#include <sys/types.h>
#include <unistd.h>

namespace tivtest {

/// A memory figure of a process in bytes, as /proc/<pid>/status gives it ("VmRSS", "VmHWM"); -1 when unreadable.
inline qint64 processMemory(pid_t pid, const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = field + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong() * 1024; // given in kB
    }
    return -1;
}

/// Starts a new peak for this process's VmHWM; false where the system does not allow it.
inline bool resetPeakMemory()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

} // namespace tivtest
