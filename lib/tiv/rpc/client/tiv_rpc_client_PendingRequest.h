#pragma once

#include "tiv/rpc/tiv_rpc_Exception.h"
#include "tiv/rpc/tiv_rpc_serialization_Serializable.h"

#include <QMutex>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QWaitCondition>

namespace tiv {
namespace rpc {
namespace client {

/// One remote call awaiting its answer: the result object to fill, the code it ends with, and its time-out.
/// Lives in the engine thread, where its timer runs; a blocking caller waits on it from its own thread.
class PendingRequest : public QObject
{
    Q_OBJECT
public:
    PendingRequest(const QString &name, quint32 sequenceNumber, bool blocking,
                   const serialization::SerializablePtr &result, unsigned int msTimeout);
    ~PendingRequest() override;

    QString name() const { return m_name; }
    quint32 sequenceNumber() const { return m_sequenceNumber; }
    bool isBlocking() const { return m_blocking; }
    serialization::SerializablePtr result() const { return m_result; }

    /// Guards the code and the end of the call.
    QMutex &lock() { return m_lock; }
    // The following are called with lock() held.
    ErrorCode errorCode() const { return m_errorCode; }
    /// Ends the call with the code and wakes the waiting caller.
    void end(ErrorCode code);
    /// Ends the call with the code; wakeCaller() follows once lock() is released, so that the woken caller
    /// does not block on the lock straight away. Only in the request's own thread, where its deletion runs:
    /// the request outlives the wake-up.
    void settle(ErrorCode code);
    /// Releases lock() until the call has ended.
    void waitForEnd();

    /// Wakes the caller waiting for the end; without lock().
    void wakeCaller();
    /// Starts the time-out unless it runs already; in the request's own thread only.
    void start();
    /// Stops the time-out when called in the request's own thread; does nothing elsewhere.
    void stop();

signals:
    void timeout(tiv::rpc::client::PendingRequest *request);

private slots:
    void on_timer_timeout();

private:
    const QString m_name;
    const quint32 m_sequenceNumber;
    const bool m_blocking;
    ErrorCode m_errorCode = NoError;
    bool m_ended = false;
    const serialization::SerializablePtr m_result;
    QMutex m_lock;
    QWaitCondition m_waitCondition;
    QTimer *const m_timer; // a child, so it moves with the request into the engine thread
};

} // namespace client
} // namespace rpc
} // namespace tiv
