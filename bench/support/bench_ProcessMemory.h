#pragma once

#include <QtGlobal>

namespace bench {

/// Resident memory of a process as /proc/<pid>/status reports it (VmRSS, VmHWM), and a window in which
/// the peak is taken: the kernel's peak is set back to the current size when the window opens.
class ProcessMemory
{
public:
    /// pid 0 stands for this process.
    explicit ProcessMemory(qint64 pid = 0);

    qint64 residentKiB() const;
    qint64 peakKiB() const;

    /// Sets the peak back to the resident size (clear_refs) and remembers that size.
    void openPeakWindow();
    /// How far the peak rose above the resident size at the window's opening.
    qint64 peakGrowthKiB() const;

private:
    qint64 statusField(const char *name) const;

    qint64 m_pid;
    qint64 m_windowStartKiB = 0;
};

} // namespace bench
