#pragma once

#include "tiv/rpc/server/tiv_rpc_server_Config.h"
#include "tiv/rpc/server/tiv_rpc_server_Socket.h"
#include "tiv/rpc/tiv_rpc_ClientInfo.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QSemaphore>
#include <QSet>
#include <QThread>
#include <atomic>

class QLocalSocket;
class QTcpSocket;

namespace tiv {
namespace rpc {
namespace server {

/// One accepted connection: a thread of its own that runs the connection's socket, records the peer
/// once its protocol is known, keeps the set of channels the peer subscribed and paces custom requests.
class ServerThread : public QThread
{
    Q_OBJECT
public:
    /// Takes the socket out of its parent and over into the new thread.
    ServerThread(QObject *parent, QTcpSocket *socket, const Config &config);
    ServerThread(QObject *parent, QLocalSocket *socket, const Config &config);
    /// Ends the connection and waits for its thread.
    ~ServerThread() override;

    /// Starts the thread with the caller's priority; returns once the connection's socket exists.
    void start();
    /// Ends the connection (once); may be called from any thread and does not wait.
    void exit();

    /// The peer has been recorded, i.e. the protocol was recognised.
    bool isConnected() const;
    bool isLocalConnection() const { return m_local; }
    ClientInfo peer() const;
    /// Addresses answers to this connection; unique for the life of the process, never reused.
    quintptr handle() const { return m_handle; }

    // Post bytes to the connection's socket, if it still exists.
    void sendGreeting(const QByteArray &greeting);
    void sendConfiguration(const QByteArray &frame);
    void sendRPCResponse(const QByteArray &frame);
    void sendHTTPResponse(const QString &header, const QByteArray &page);
    void sendCustomRequestResponse(const QByteArray &response);
    /// Adds a channel the peer subscribed; false when it had subscribed it already.
    bool addChannel(unsigned int id);
    /// Queues a topic frame when the peer subscribed the channel.
    void publishTopic(unsigned int id, const QByteArray &header, const QByteArray &serSource, const QByteArray &data,
                      bool enqueued);
    /// Queues a topic frame when the peer subscribed only the channel's local twin: a value that its
    /// shared-memory segment could not take reaches it this way.
    void publishTopicToLocalSubscriber(unsigned int id, const QByteArray &header, const QByteArray &serSource,
                                       const QByteArray &data, bool enqueued);

signals:
    void rpcRequestReceived(tiv::rpc::server::ServerThread *thread, const QString &name, quint32 seqNum,
                            const QByteArray &param, const tiv::rpc::ClientInfo &peer);
    void topicReceived(unsigned int id, const tiv::rpc::ClientInfo &source, const QByteArray &serSource,
                       const QByteArray &value);
    void error(QAbstractSocket::SocketError error, const QString &errorString);
    void connected(const tiv::rpc::ClientInfo &peer);
    void disconnected(const tiv::rpc::ClientInfo &peer, const QList<unsigned int> &channels);
    /// A subscription request; the receiver adds the channel with addChannel().
    void channelRegistered(tiv::rpc::server::ServerThread *thread, unsigned int id);
    void channelUnregistered(tiv::rpc::server::ServerThread *thread, unsigned int id);
    void rpcClientReady(tiv::rpc::server::ServerThread *thread);
    void httpGetRequestReceived(tiv::rpc::server::ServerThread *thread, const QString &request, const QString &host,
                                const tiv::rpc::ClientInfo &peer);
    void customRequestReceived(tiv::rpc::server::ServerThread *thread, const QByteArray &request,
                               const tiv::rpc::ClientInfo &peer);
    void log(const QString &message, int level);

protected:
    void run() override;

private slots:
    // Called directly by the socket, in the connection's thread.
    void on_socket_protocolReceived(tiv::rpc::server::Socket::Protocol protocol);
    void on_socket_rpcRequestReceived(const QString &name, quint32 seqNum, const QByteArray &param);
    void on_socket_topicReceived(unsigned int id, const QByteArray &value);
    void on_socket_registerChannelReceived(unsigned int id);
    void on_socket_unregisterChannelReceived(unsigned int id);
    void on_socket_httpGetRequestReceived(const QString &request, const QString &host);
    void on_socket_customRequestReceived(const QByteArray &request);
    void on_socket_stateChanged(QAbstractSocket::SocketState state);
    void on_socket_error(QAbstractSocket::SocketError error);

private:
    ServerThread(QObject *parent, QIODevice *socket, const Config &config);
    void postToSocket(QEvent::Type type, const QByteArray &bytes);
    void postToSocket(QEvent *event);

    QTcpSocket *m_tcpSocket = nullptr;
    QLocalSocket *m_localSocket = nullptr;
    bool m_local = false;
    mutable QMutex m_socketLock;
    Socket *m_socket = nullptr;
    QSemaphore m_startSemaphore;
    mutable QMutex m_peerLock;
    ClientInfo m_peer;
    QByteArray m_serPeer;
    mutable QMutex m_channelLock;
    QSet<unsigned int> m_channels;
    // Custom requests over TCP are passed on at most one per minimum interval.
    QElapsedTimer m_customRequestClock;
    int m_minCustomRequestIntervalMs = 0;
    const Config &m_config;
    std::atomic<bool> m_exiting{false};
    const quintptr m_handle;
};

} // namespace server
} // namespace rpc
} // namespace tiv
