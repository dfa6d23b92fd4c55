#pragma once

#include "tiv/rpc/tiv_rpc_Exception.h"
#include "tiv/rpc/tiv_rpc_serialization_Serializable.h"

#include <QAbstractSocket>
#include <QHostAddress>
#include <QObject>
#include <QSharedPointer>
#include <QString>

#include <memory>

namespace tiv {
namespace rpc {

class NotifierBase;
class TopicListenerBase;

namespace client {
class Client;
}

/// Public client of the transport: connects to a server, registers topic listeners, publishes topics and
/// makes remote calls. Lives in the thread that creates it, which must run an event loop; all work is done
/// by its engine in a thread of its own, and the signals arrive here queued.
class Client : public QObject
{
    Q_OBJECT
public:
    explicit Client(QObject *parent = nullptr);
    /// Closes the connection and waits for the engine thread to end.
    ~Client() override;

    QString name() const;
    bool isMultiThreadedSerializationEnabled() const;
    bool isLocalIPCEnabled() const;
    /// Whether the transport socket is connected (already true while greeting and configuration are awaited).
    bool isConnected() const;
    /// Host, or host:port when a port was given. May be called from any thread.
    QString address() const;
    QHostAddress localAddress() const;
    QHostAddress peerAddress() const;
    /// The TCP ports, or the local socket id on a local connection; 0 without a socket.
    quint16 localPort() const;
    quint16 peerPort() const;
    QString expectedGreeting() const;
    unsigned int msTimeout() const;

    /// Blocking call of the server's version function; throws Exception. Null pointers are skipped.
    void getServerVersion(int *major, int *minor, int *patch, int *build, QString *suffix);
    /// "major.minor.patch<suffix> Build <build>"; throws Exception.
    QString getServerVersion();

    void registerNotifier(const QString &name, const QSharedPointer<NotifierBase> &notifier);
    void unregisterNotifier(const QString &name);
    bool isNotifierRegistered(const QString &name) const;

    /// Throws Exception(NoSuchTopic) once a configuration without the name has been accepted.
    void registerTopicListener(const QString &name, const QSharedPointer<TopicListenerBase> &listener);
    void unregisterTopicListener(const QString &name);
    bool isTopicListenerRegistered(const QString &name) const;

    /// Throws Exception: NoConnection, NoSuchTopic or AccessDenied.
    void publishTopic(const QString &name, QSharedPointer<const serialization::Serializable> data);
    /// A blocking call throws the code it ended with; a non-blocking one reports through its notifier.
    void invoke(const QString &name, QSharedPointer<const serialization::Serializable> param,
                QSharedPointer<serialization::Serializable> result, bool blocking);

public slots:
    /// Empty text stands for the application name; applies to the next greeting.
    void setName(const QString &name);
    void setMultiThreadedSerializationEnabled(bool enabled);
    void setLocalIPCEnabled(bool enabled);
    /// A numeric host address, optionally followed by ":" and the port. May be called from any thread.
    void setAddress(const QString &address);
    /// At most 1024 characters are kept; empty accepts any greeting.
    void setExpectedGreeting(const QString &greeting);
    void setMsTimeout(uint timeout);
    /// Reconnects ms after each loss (at least 100 ms) while enabled.
    void setAutoReconnectEnabled(bool enable, uint ms = 200);
    void connectToServer(uint msTimeout = 2000);
    void disconnectFromServer();

signals:
    void connected();
    void disconnected(tiv::rpc::ErrorCode error);
    void stateChanged(QAbstractSocket::SocketState state);
    void error(QAbstractSocket::SocketError socketError, const QString &errorString);
    void log(const QString &message, int level = 1);

private:
    const std::unique_ptr<client::Client> m_engine;
};

} // namespace rpc
} // namespace tiv
