#include "tiv/rpc/client/tiv_rpc_client_PendingRequest.h"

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
    // Queued, so the timer is always started and stopped in the thread the request lives in.
    connect(this, &PendingRequest::startTimer, m_timer, QOverload<>::of(&QTimer::start), Qt::QueuedConnection);
    connect(this, &PendingRequest::stopTimer, m_timer, &QTimer::stop, Qt::QueuedConnection);
}

PendingRequest::~PendingRequest() = default;

void PendingRequest::end(ErrorCode code)
{
    m_errorCode = code;
    m_ended = true;
    m_waitCondition.wakeAll();
}

void PendingRequest::waitForEnd()
{
    while (!m_ended)
        m_waitCondition.wait(&m_lock);
}

void PendingRequest::start()
{
    emit startTimer();
}

void PendingRequest::stop()
{
    emit stopTimer();
}

void PendingRequest::on_timer_timeout()
{
    emit timeout(this);
}

} // namespace client
} // namespace rpc
} // namespace tiv
