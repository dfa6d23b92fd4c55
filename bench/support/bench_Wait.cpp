#include "bench_Wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

namespace bench {

bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // Wakes the wait now and then, so the time-out is seen even when no event arrives.
    QTimer ticker;
    ticker.start(10);
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

} // namespace bench
