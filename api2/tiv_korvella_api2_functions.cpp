/*
 * Free functions that forward to the worker threads, usleep and getchar.
 */
#include "tiv_korvella_api2_functions.h"

#include "tiv_korvella_api2_WorkerThread.h"

#include <cstdio>
#include <unistd.h>

namespace tiv {
namespace korvella {
namespace api2 {

void shutdown()
{
    WorkerThread::shutdown();
}

// The product is 32-bit: 4294968 would wrap to 704 microseconds.
void msleep(unsigned int ms)
{
    ::usleep(ms * 1000u);
}

int waitForKey()
{
    return std::getchar();
}

} // namespace api2
} // namespace korvella
} // namespace tiv
