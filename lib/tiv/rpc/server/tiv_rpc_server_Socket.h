#pragma once

#include "tiv/rpc/server/tiv_rpc_server_Config.h"
#include "tiv/rpc/server/tiv_rpc_server_HttpRequest.h"
#include "tiv/rpc/tiv_rpc_Socket.h"

#include <QByteArray>
#include <QString>
#include <QTimer>

namespace tiv {
namespace rpc {
namespace server {

/// Carries the reply to an HTTP GET request to its connection: the header lines the engine chose and the page.
class SendHTTPResponseEvent : public QEvent
{
public:
    static constexpr QEvent::Type Type = QEvent::Type(1204);
    SendHTTPResponseEvent(const QString &header, const QByteArray &page) : QEvent(Type), header(header), page(page) {}
    const QString header;
    const QByteArray page;
};

/// The server's end of one connection: recognises the protocol from the first bytes, closes a silent
/// connection, reads the frames of an RPC client and writes the greeting, configuration and answers; takes
/// HTTP GET and custom requests and writes their replies.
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
    static constexpr QEvent::Type SendCustomRequestResponseEventType = QEvent::Type(1205);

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
    void httpGetRequestReceived(const QString &request, const QString &host);
    void customRequestReceived(const QByteArray &request);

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
    /// One arrival on an HTTP or custom connection is one request.
    void takeRequest(const QByteArray &bytes);
    void restartIdleTimeout();
    void writeRpcMessage(QEvent *event);
    void writeHttpResponse(const SendHTTPResponseEvent &response);
    void writeCustomRequestResponse(const QByteArray &response);
    /// Writes to the TCP socket and waits until everything has left or the write time-out passed.
    void writeAndWait(const QByteArray &bytes);

    Protocol m_protocol = None;
    QTimer m_closeTimer;
    const Config &m_config;
    // Nothing else may reach an RPC client before its greeting.
    bool m_greeted = false;
    // Of the last HTTP request, and how many arrived on this connection.
    HttpRequest::KeepAlive m_keepAlive = HttpRequest::NoConnectionLine;
    int m_requestCount = 0;
};

} // namespace server
} // namespace rpc
} // namespace tiv
