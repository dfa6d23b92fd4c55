#pragma once

#include "tiv/rpc/tiv_rpc_ClientInfo.h"
#include "tiv/rpc/tiv_rpc_Socket.h"
#include "tiv/rpc/tiv_rpc_configuration_Configuration.h"

#include <QHostAddress>

namespace tiv {
namespace rpc {
namespace client {

/// Carries an encoded remote-call request frame to the socket, written at once.
class SendRPCRequestEvent : public SendMessageEvent
{
public:
    static constexpr QEvent::Type Type = QEvent::Type(1201);
    explicit SendRPCRequestEvent(const QByteArray &frame) : SendMessageEvent(Type, frame) {}
};

/// Asks the socket to open a connection (TCP, or a local socket for a server on this machine).
class ConnectToHostEvent : public QEvent
{
public:
    static constexpr QEvent::Type Type = QEvent::Type(1202);
    ConnectToHostEvent(const QHostAddress &address, int port, bool localIPCEnabled)
        : QEvent(Type), address(address), port(port), localIPCEnabled(localIPCEnabled)
    {
    }

    const QHostAddress address;
    const int port;
    const bool localIPCEnabled;
};

/// Asks the socket to close its connection.
class CloseEvent : public QEvent
{
public:
    static constexpr QEvent::Type Type = QEvent::Type(1203);
    CloseEvent() : QEvent(Type) {}
};

/// Carries an encoded register-channel frame to the socket, written at once.
class RegisterChannelEvent : public SendMessageEvent
{
public:
    static constexpr QEvent::Type Type = QEvent::Type(1204);
    explicit RegisterChannelEvent(const QByteArray &frame) : SendMessageEvent(Type, frame) {}
};

/// Carries an encoded unregister-channel frame to the socket, written at once.
class UnregisterChannelEvent : public SendMessageEvent
{
public:
    static constexpr QEvent::Type Type = QEvent::Type(1205);
    explicit UnregisterChannelEvent(const QByteArray &frame) : SendMessageEvent(Type, frame) {}
};

/// The client's end of a connection: opens it, greets, reads the server's greeting and turns every frame
/// that follows into a signal for the client engine.
class Socket : public tiv::rpc::Socket
{
    Q_OBJECT
public:
    static constexpr int defaultPort = 9280;
    /// Longest greeting (both lines on a local socket) before the reader stops waiting for its end.
    static constexpr int greetingLimit = 1025;

    explicit Socket(const QString &name, QObject *parent = nullptr);

    void setTcpSocket(QTcpSocket *socket);
    void setLocalSocket(QLocalSocket *socket);

    /// "__TIV__RPC__<port>__", the local socket a server listens on beside its TCP port.
    static QString localServerName(int port);

signals:
    void greetingReceived(const QString &greeting);
    void configurationReceived(const tiv::rpc::configuration::Configuration &config);
    void rpcResponseReceived(const QString &name, quint32 sequenceNumber, quint16 errorCode, const QByteArray &result);
    void topicReceived(quint32 channel, const tiv::rpc::ClientInfo &publisher, const QByteArray &data);

protected:
    void customEvent(QEvent *event) override;
    void topicFrameRead(const QByteArray &head, const QByteArray &value) override;
    void frameRead(quint8 type, const QByteArray &body) override;

private slots:
    void on_stateChanged(QAbstractSocket::SocketState state);
    void on_readyRead();

private:
    void connectToHost(const ConnectToHostEvent &event);
    bool readGreeting();

    // The publisher of the last topic value and the info bytes it was decoded from: values mostly come
    // from the same few publishers, and decoding makes two allocations per value.
    QByteArray m_lastPublisherInfo;
    ClientInfo m_lastPublisher;
    bool m_lastPublisherKnown = false;
};

} // namespace client
} // namespace rpc
} // namespace tiv
