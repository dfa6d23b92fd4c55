#pragma once

#include "tiv/rpc/server/tiv_rpc_server_Config.h"
#include "tiv/rpc/tiv_rpc_Socket.h"

#include <QByteArray>
#include <QString>
#include <QTimer>

namespace tiv {
namespace rpc {
namespace server {

/// The server's end of one connection: recognises the protocol from the first bytes, closes a silent
/// connection, reads the frames of an RPC client and writes the greeting, configuration and answers.
class Socket : public tiv::rpc::Socket
{
    Q_OBJECT
public:
    enum Protocol { None = 0, RPC = 1, HTTP = 2, Custom = 3 };
    Q_ENUM(Protocol)

    // Bytes posted to the socket by its connection (tiv::rpc::SendMessageEvent).
    static constexpr QEvent::Type SendGreetingEventType = QEvent::Type(1201);
    static constexpr QEvent::Type SendConfigurationEventType = QEvent::Type(1202);
    static constexpr QEvent::Type SendRPCResponseEventType = QEvent::Type(1203);

    /// `config` belongs to the listener object and outlives the socket.
    explicit Socket(const Config &config, QObject *parent = nullptr);
    ~Socket() override;

    /// Adopt the accepted socket and start the silence time-out.
    void setTcpSocket(QTcpSocket *socket);
    void setLocalSocket(QLocalSocket *socket);

    Protocol protocol() const { return m_protocol; }

signals:
    void protocolReceived(tiv::rpc::server::Socket::Protocol protocol);
    void rpcRequestReceived(const QString &name, quint32 seqNum, const QByteArray &param);
    void topicReceived(unsigned int id, const QByteArray &value);
    void registerChannelReceived(unsigned int id);
    void unregisterChannelReceived(unsigned int id);

protected:
    void customEvent(QEvent *event) override;
    void topicFrameRead(const QByteArray &head, const QByteArray &value) override;
    void frameRead(quint8 type, const QByteArray &body) override;

private slots:
    void on_readyRead();
    void on_closeTimer_timeout();

private:
    void startSilenceTimeout();
    bool awaitsMoreOfAPrefix() const;
    void recognise(const QByteArray &firstBytes);
    void writeRpcMessage(QEvent *event);

    Protocol m_protocol = None;
    QTimer m_closeTimer;
    const Config &m_config;
    // Nothing else may reach an RPC client before its greeting.
    bool m_greeted = false;
};

} // namespace server
} // namespace rpc
} // namespace tiv
