#include "tiv/rpc/client/tiv_rpc_client_PendingRequest.h"

#include <QThread>

namespace tiv {
namespace rpc {
namespace client {

PendingRequest::PendingRequest(const QString &name, quint32 sequenceNumber, bool blocking,
                               const serialization::SerializablePtr &result, unsigned int msTimeout)
    : m_name(name), m_sequenceNumber(sequenceNumber), m_blocking(blocking), m_result(result), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    m_timer->setInterval(int(qMin<unsigned int>(msTimeout, INT_MAX)));
    connect(m_timer, &QTimer::timeout, this, &PendingRequest::on_timer_timeout);
}

PendingRequest::~PendingRequest() = default;

void PendingRequest::end(ErrorCode code)
{
    settle(code);
    wakeCaller();
}

void PendingRequest::settle(ErrorCode code)
{
    m_errorCode = code;
    m_ended = true;
}

void PendingRequest::wakeCaller()
{
    m_waitCondition.wakeAll();
}

void PendingRequest::waitForEnd()
{
    while (!m_ended)
        m_waitCondition.wait(&m_lock);
}

void PendingRequest::start()
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (!m_timer->isActive())
        m_timer->start();
}

void PendingRequest::stop()
{
    // A timer cannot be stopped from another thread. Left running, it finds the request gone from the table
    // of pending calls, and deleting the request ends it.
    if (QThread::currentThread() == thread())
        m_timer->stop();
}

void PendingRequest::on_timer_timeout()
{
    emit timeout(this);
}

} // namespace client
} // namespace rpc
} // namespace tiv
