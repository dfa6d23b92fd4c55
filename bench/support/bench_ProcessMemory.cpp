/*
 * Reads memory figures of a process from its text files under /proc. Peak growth takes two steps
 * in order: openPeakWindow sets the starting size, and peakGrowthKiB later compares the kernel's
 * peak with it.
 */
#include "bench_ProcessMemory.h"

#include <QFile>
#include <QString>

namespace bench {

namespace {
QString procPath(qint64 pid, const char *file)
{
    const QString process = pid == 0 ? QStringLiteral("self") : QString::number(pid);
    return QStringLiteral("/proc/%1/%2").arg(process, QLatin1String(file));
}
} // namespace

ProcessMemory::ProcessMemory(qint64 pid) : m_pid(pid)
{
}

qint64 ProcessMemory::statusField(const char *name) const
{
    QFile status(procPath(m_pid, "status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(name) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        // A line such as "VmRSS:   1234 kB" gives 1234: the padding is trimmed and the unit split
        // off.
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

qint64 ProcessMemory::residentKiB() const
{
    return statusField("VmRSS");
}

qint64 ProcessMemory::peakKiB() const
{
    return statusField("VmHWM");
}

void ProcessMemory::openPeakWindow()
{
    // "5" resets the peak resident size to the current one (Linux 4.0 and later).
    QFile clearRefs(procPath(m_pid, "clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
    // Read after the reset, so that the starting size and the new peak begin close together.
    m_windowStartKiB = residentKiB();
}

qint64 ProcessMemory::peakGrowthKiB() const
{
    // An unreadable peak is -1; the clamp reports it as no growth.
    return qMax<qint64>(0, peakKiB() - m_windowStartKiB);
}

} // namespace bench
