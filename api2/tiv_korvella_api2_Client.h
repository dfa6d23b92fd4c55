#pragma once

#include "tiv_korvella_rpc_Client.h"

#include <QAtomicInt>
#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QWaitCondition>

namespace tiv {
namespace korvella {
namespace api2 {

/// The protocol client of one connection's worker thread: turns the asynchronous connect and disconnect into
/// blocking calls for the program's threads and carries the transport settings into the worker thread.
class Client : public tiv::korvella::rpc::Client
{
    Q_OBJECT
public:
    /// Create it in the worker thread: every transport request and every wake-up runs in that thread's loop.
    Client();
    /// Wakes every blocking call that still waits.
    ~Client() override;

    // Called from the program's threads, never from the worker thread.

    /// Disconnects first when connected; with block, waits for each outcome. Returns the connection state.
    bool connectToServerWrapper(bool block);
    /// When connected, disconnects and waits for the outcome.
    void disconnectFromServerWrapper();
    void setAutoReconnectEnabledWrapper(bool enable, unsigned int interval);
    void setNameWrapper(const QString& name);
    void setMultiThreadedSerializationEnabledWrapper(bool enable);
    void setLocalIPCEnabledWrapper(bool enable);

    /// The address as Latin-1, in a buffer of the calling thread that lives until that thread asks again or
    /// the client is deleted.
    const char* address() const;
    /// Milliseconds since the connection came up; 0 while it is down.
    int elapsed() const;

signals:
    void disconnectFromServer_signal();
    void connectToServer_signal(unsigned int msTimeout);
    void setAutoReconnectEnabled_signal(bool enable, unsigned int interval);
    void setName_signal(const QString& name);
    void setMultiThreadedSerializationEnabled_signal(bool enable);
    void setLocalIPCEnabled_signal(bool enable);

private slots:
    void on_is_connected();
    void on_is_disconnected();
    void on_error(QAbstractSocket::SocketError socketError, const QString& errorString);

private:
    void wakeWaiters();
    /// Asks for the disconnection and waits for the close it brings; the caller holds _wrapperMutex.
    void disconnectAndWait();

    QWaitCondition _wrapperCondition;
    QMutex _wrapperMutex;
    // Under _wrapperMutex: closes reported so far, and whether the client is going away.
    quint64 _closes = 0;
    bool _destroyed = false;
    // Time of day (ms since midnight) at which the connection came up, -1 while it is down; atomic because
    // other threads read it.
    QAtomicInt _connectedSince;
    mutable QMutex _addressMutex;
    mutable QHash<Qt::HANDLE, QByteArray> _addressCopies;
};

} // namespace api2
} // namespace korvella
} // namespace tiv
