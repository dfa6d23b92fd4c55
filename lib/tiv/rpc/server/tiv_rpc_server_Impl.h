#pragma once

#include "tiv/rpc/server/tiv_rpc_server_Config.h"
#include "tiv/rpc/tiv_rpc_ClientInfo.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QEvent>
#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <atomic>

class QLocalServer;
class QTcpServer;

namespace tiv {
namespace rpc {
namespace configuration {
class Configuration;
}
namespace server {

class ServerThread;

/// The engine's listener object: TCP and local listeners, one ServerThread per connection, greeting and
/// configuration for RPC clients, fan-out of topic frames and routing of answers. Lives in the engine thread;
/// values and calls that clients send are handed on in their connection's thread.
class Impl : public QObject
{
    Q_OBJECT
public:
    // Requests the engine posts; they run in the engine thread.
    static constexpr QEvent::Type ListenEventType = QEvent::Type(1000);
    static constexpr QEvent::Type CloseEventType = QEvent::Type(1001);
    static constexpr QEvent::Type DisconnectAllClientsEventType = QEvent::Type(1002);
    static constexpr QEvent::Type DisconnectClientEventType = QEvent::Type(1004);

    /// Listen on `port` (-1: 9280), also on the local socket when asked, with these connection settings.
    class ListenEvent : public QEvent
    {
    public:
        ListenEvent(int port, bool localIPCEnabled, const Config &config)
            : QEvent(ListenEventType), port(port), localIPCEnabled(localIPCEnabled), config(config)
        {
        }
        const int port;
        const bool localIPCEnabled;
        const Config config;
    };

    /// Drop the connections of one peer (a local peer is named by its local socket id).
    class DisconnectClientEvent : public QEvent
    {
    public:
        DisconnectClientEvent(const QHostAddress &peerAddress, quint16 peerPort)
            : QEvent(DisconnectClientEventType), peerAddress(peerAddress), peerPort(peerPort)
        {
        }
        const QHostAddress peerAddress;
        const quint16 peerPort;
    };

    Impl(configuration::Configuration *configuration, const QString &greeting, QObject *parent = nullptr);
    ~Impl() override;

    void setGreeting(const QString &greeting);

    // The queries may be called from any thread.
    bool isListening() const { return m_listening; }
    /// The port the TCP listener really uses; 0 while it does not listen.
    quint16 serverPort() const { return m_serverPort; }
    /// Connections whose protocol has been recognised.
    int numClientsConnected() const;

    /// Queues a topic frame on every connection that subscribed `id`. Any thread.
    void publishTopic(unsigned int id, const QByteArray &header, const QByteArray &serSource, const QByteArray &data,
                      bool enqueued);
    /// Queues a topic frame on every connection that subscribed only the local twin of `id`. Any thread.
    void publishTopicToLocalSubscribers(unsigned int id, const QByteArray &header, const QByteArray &serSource,
                                        const QByteArray &data, bool enqueued);
    // Send an answer to the connection with that handle, if it still exists. Any thread.
    void sendRPCResponse(const QByteArray &frame, quintptr receiver);
    void sendHTTPResponse(const QString &header, const QByteArray &page, quintptr receiver);
    void sendCustomRequestResponse(const QByteArray &response, quintptr receiver);
    /// Ends every connection and waits for their threads. Engine thread, with no engine lock held.
    void disconnectAllClients();

signals:
    void clientConnected(const tiv::rpc::ClientInfo &info);
    void clientDisconnected(const tiv::rpc::ClientInfo &info, const QList<unsigned int> &channels);
    void serverError(QAbstractSocket::SocketError error, const QString &errorString);
    void clientError(QAbstractSocket::SocketError error, const QString &errorString);
    void rpcRequestReceived(const QString &name, quint32 seqNum, const QByteArray &param, quintptr receiver,
                            const tiv::rpc::ClientInfo &client);
    void topicReceived(unsigned int id, const tiv::rpc::ClientInfo &source, const QByteArray &serSource,
                       const QByteArray &value);
    void channelRegistered(unsigned int id, const tiv::rpc::ClientInfo &info);
    void channelUnregistered(unsigned int id, const tiv::rpc::ClientInfo &info);
    void listening();
    /// A listen request found the listeners already listening and changed nothing.
    void listenIgnored();
    void closed();
    void numClientsConnectedChanged(int num);
    void log(const QString &message, int level);
    void httpGetRequestReceived(const QString &request, const QString &host, quintptr receiver,
                                const tiv::rpc::ClientInfo &client);
    void customRequestReceived(const QByteArray &request, quintptr receiver, const tiv::rpc::ClientInfo &client);

protected:
    void customEvent(QEvent *event) override;

private slots:
    void on_tcpServer_newConnection();
    void on_localServer_newConnection();
    void on_configuration_changed();
    void on_serverThread_finished();
    void on_serverThread_connected(const tiv::rpc::ClientInfo &peer);
    void on_serverThread_disconnected(const tiv::rpc::ClientInfo &peer, const QList<unsigned int> &channels);
    void on_serverThread_error(QAbstractSocket::SocketError error, const QString &errorString);
    void on_serverThread_rpcRequestReceived(tiv::rpc::server::ServerThread *thread, const QString &name,
                                            quint32 seqNum, const QByteArray &param, const tiv::rpc::ClientInfo &peer);
    void on_serverThread_topicReceived(unsigned int id, const tiv::rpc::ClientInfo &source,
                                       const QByteArray &serSource, const QByteArray &value);
    void on_serverThread_channelRegistered(tiv::rpc::server::ServerThread *thread, unsigned int id);
    void on_serverThread_channelUnregistered(tiv::rpc::server::ServerThread *thread, unsigned int id);
    void on_serverThread_rpcClientReady(tiv::rpc::server::ServerThread *thread);
    void on_serverThread_httpGetRequestReceived(tiv::rpc::server::ServerThread *thread, const QString &request,
                                                const QString &host, const tiv::rpc::ClientInfo &peer);
    void on_serverThread_customRequestReceived(tiv::rpc::server::ServerThread *thread, const QByteArray &request,
                                               const tiv::rpc::ClientInfo &peer);

private:
    void listen(const ListenEvent &request);
    bool listenLocally(const QString &name);
    void close();
    void disconnectClient(const QHostAddress &peerAddress, quint16 peerPort);
    void startConnection(ServerThread *thread);
    /// Runs `send` on the connection with that handle while the connection list is locked.
    template <typename Send>
    void answer(quintptr receiver, Send send);
    /// Whether a client may publish on `id`: the channel exists and neither it nor, for a local twin, its
    /// topic is server-only. The caller holds the configuration lock.
    bool acceptsClientPublication(unsigned int id) const;

    QTcpServer *m_tcpServer;
    QLocalServer *m_localServer;
    configuration::Configuration *m_configuration;
    QMutex m_configurationFrameLock;
    QByteArray m_configurationFrame;
    QMutex m_greetingLock;
    QByteArray m_greeting;
    mutable QMutex m_connectionsLock;
    QList<ServerThread *> m_connections;
    Config m_config;
    std::atomic<bool> m_listening{false};
    std::atomic<quint16> m_serverPort{0};
};

} // namespace server
} // namespace rpc
} // namespace tiv
