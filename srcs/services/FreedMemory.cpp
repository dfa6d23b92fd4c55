#include "FreedMemory.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <utility>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {
// Long enough for the deferred deletes of a replaced document's items, short against an operator's look.
constexpr int quietMs = 200;
} // namespace

FreedMemory& FreedMemory::instance()
{
    static QPointer<FreedMemory> freedMemory;
    if (!freedMemory)
        freedMemory = new FreedMemory(QCoreApplication::instance());
    return *freedMemory;
}

void FreedMemory::returnSoon()
{
    instance().m_quiet.start();
}

FreedMemory::FreedMemory(QObject* parent)
    : QObject(parent)
{
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(quietMs);
    connect(&m_quiet, &QTimer::timeout, this, &FreedMemory::returnNow);
}

void FreedMemory::returnNow()
{
    // One return at a time; what was freed while it ran is returned by the next one.
    if (m_returning) {
        m_askedMeanwhile = true;
        return;
    }
    m_returning = true;
    QThread* worker = QThread::create([] {
#ifdef __GLIBC__
        malloc_trim(0);
#endif
    });
    connect(worker, &QThread::finished, this, [this, worker] {
        worker->deleteLater();
        m_returning = false;
        emit returned();
        if (std::exchange(m_askedMeanwhile, false))
            m_quiet.start();
    });
    worker->start(QThread::LowPriority);
}
