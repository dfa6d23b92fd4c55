#include "tiv_korvella_api2_Client.h"

#include <QThread>
#include <QTime>

namespace tiv {
namespace korvella {
namespace api2 {

namespace {

const unsigned int connectTimeoutMs = 2000;
const int msPerDay = 24 * 60 * 60 * 1000;

} // namespace

Client::Client()
    : _connectedSince(-1)
{
    // Queued to ourselves: whichever thread emits, the transport and the wake-ups run in our thread's loop,
    // behind the protocol client's own handling of the same report.
    connect(this, &Client::disconnectFromServer_signal, this, &tiv::rpc::Client::disconnectFromServer,
            Qt::QueuedConnection);
    connect(this, &Client::connectToServer_signal, this, &tiv::rpc::Client::connectToServer, Qt::QueuedConnection);
    connect(this, &Client::setAutoReconnectEnabled_signal, this, &tiv::rpc::Client::setAutoReconnectEnabled,
            Qt::QueuedConnection);
    connect(this, &Client::setName_signal, this, &tiv::rpc::Client::setName, Qt::QueuedConnection);
    connect(this, &Client::setMultiThreadedSerializationEnabled_signal, this,
            &tiv::rpc::Client::setMultiThreadedSerializationEnabled, Qt::QueuedConnection);
    connect(this, &Client::setLocalIPCEnabled_signal, this, &tiv::rpc::Client::setLocalIPCEnabled,
            Qt::QueuedConnection);
    connect(this, &Client::is_connected, this, &Client::on_is_connected, Qt::QueuedConnection);
    connect(this, &Client::is_disconnected, this, &Client::on_is_disconnected, Qt::QueuedConnection);
    connect(this, &tiv::rpc::Client::error, this, &Client::on_error, Qt::QueuedConnection);
}

Client::~Client()
{
    QMutexLocker lock(&_wrapperMutex);
    _destroyed = true;
    _wrapperCondition.wakeAll();
}

bool Client::connectToServerWrapper(bool block)
{
    // Held until each wait releases it, so that no wake-up can slip in before we wait.
    QMutexLocker lock(&_wrapperMutex);
    if (isConnected()) {
        if (block)
            disconnectAndWait();
        else
            emit disconnectFromServer_signal();
    }
    emit connectToServer_signal(connectTimeoutMs);
    if (block)
        _wrapperCondition.wait(&_wrapperMutex);
    return isConnected();
}

void Client::disconnectFromServerWrapper()
{
    QMutexLocker lock(&_wrapperMutex);
    if (isConnected())
        disconnectAndWait();
}

void Client::disconnectAndWait()
{
    // Wake-ups queued before this request (the report of the connect just made, an error, a close reported
    // around that connect) arrive first; only a close that leaves the transport down ends the wait, or a connect
    // asked for next would reach the transport while it is still up and be dropped.
    const quint64 closes = _closes;
    emit disconnectFromServer_signal();
    while ((_closes == closes || isConnected()) && !_destroyed)
        _wrapperCondition.wait(&_wrapperMutex);
}

void Client::setAutoReconnectEnabledWrapper(bool enable, unsigned int interval)
{
    emit setAutoReconnectEnabled_signal(enable, interval);
}

void Client::setNameWrapper(const QString& name)
{
    emit setName_signal(name);
}

void Client::setMultiThreadedSerializationEnabledWrapper(bool enable)
{
    emit setMultiThreadedSerializationEnabled_signal(enable);
}

void Client::setLocalIPCEnabledWrapper(bool enable)
{
    emit setLocalIPCEnabled_signal(enable);
}

const char* Client::address() const
{
    const QByteArray latin1 = tiv::korvella::rpc::Client::address().toLatin1();
    QMutexLocker lock(&_addressMutex);
    QByteArray& copy = _addressCopies[QThread::currentThreadId()];
    copy = latin1;
    return copy.constData();
}

int Client::elapsed() const
{
    const int since = _connectedSince.loadAcquire();
    if (since < 0)
        return 0;
    // A time-of-day clock: the count wraps after 24 hours.
    return (QTime::currentTime().msecsSinceStartOfDay() - since + msPerDay) % msPerDay;
}

void Client::on_is_connected()
{
    _connectedSince.storeRelease(QTime::currentTime().msecsSinceStartOfDay());
    wakeWaiters();
}

void Client::on_is_disconnected()
{
    _connectedSince.storeRelease(-1);
    QMutexLocker lock(&_wrapperMutex);
    ++_closes;
    _wrapperCondition.wakeAll();
}

void Client::on_error(QAbstractSocket::SocketError, const QString&)
{
    wakeWaiters();
}

void Client::wakeWaiters()
{
    QMutexLocker lock(&_wrapperMutex);
    _wrapperCondition.wakeAll();
}

} // namespace api2
} // namespace korvella
} // namespace tiv
