/*
 * Reads the POSIX per-thread CPU clock, which stands still while blocked.
 */
#include "bench_ThreadCpu.h"

#include <ctime>

double bench::threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}
