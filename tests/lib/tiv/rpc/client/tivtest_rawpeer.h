#pragma once

// A hand-driven server peer for client tests. It runs in a thread of its own, so it keeps answering while the
// test thread waits in a blocking remote call, and it records every byte a client sends.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMutex>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QtEndian>

#include <functional>

#include "tiv/rpc/tiv_rpc_Client.h"
#include "tiv/rpc/tiv_rpc_messages_RPCRequest.h"

namespace tivtest {

class RawPeer
{
public:
    enum Transport { Tcp, Local };

    /// Answers a remote-call request with the bytes to write (nothing when empty). Runs in the peer's thread.
    using RequestHandler = std::function<QByteArray(const QString &name, quint32 sequenceNumber, const QByteArray &param)>;

    explicit RawPeer(Transport transport = Tcp) : m_transport(transport)
    {
        m_context.moveToThread(&m_thread);
        m_thread.start();
        run([this] { listen(); });
    }

    ~RawPeer()
    {
        run([this] {
            delete m_connection;
            m_connection = nullptr;
            delete m_tcpServer;
            delete m_localServer;
        });
        m_thread.quit();
        m_thread.wait();
    }

    /// The TCP port, or the port number that names the local server.
    quint16 port() const { return m_port; }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

    /// Written as soon as the client's greeting ("TIV_RPC_" and the name) has arrived.
    void setReply(const QByteArray &clientName, const QByteArray &reply)
    {
        QMutexLocker lock(&m_lock);
        m_clientGreeting = "TIV_RPC_" + clientName;
        m_reply = reply;
    }

    void setRequestHandler(const RequestHandler &handler)
    {
        QMutexLocker lock(&m_lock);
        m_handler = handler;
    }

    int connectionCount() const
    {
        QMutexLocker lock(&m_lock);
        return m_connectionCount;
    }

    bool isConnected() const
    {
        QMutexLocker lock(&m_lock);
        return m_connected;
    }

    /// Every byte of the current connection, greeting included.
    QByteArray received() const
    {
        QMutexLocker lock(&m_lock);
        return m_received;
    }

    /// The bytes received after the client greeting.
    QByteArray frames() const
    {
        QMutexLocker lock(&m_lock);
        return m_received.mid(m_clientGreeting.size());
    }

    /// Spins the test thread's event loop until `count` bytes have arrived after the greeting.
    bool waitForFrames(int count, int timeoutMs = 10000) const
    {
        return waitFor([&] { return frames().size() >= count; }, timeoutMs);
    }

    bool waitForConnections(int count, int timeoutMs = 10000) const
    {
        return waitFor([&] { return connectionCount() >= count && isConnected(); }, timeoutMs);
    }

    bool waitForDisconnected(int timeoutMs = 10000) const
    {
        return waitFor([&] { return !isConnected(); }, timeoutMs);
    }

    void write(const QByteArray &bytes)
    {
        run([this, bytes] {
            if (m_connection)
                m_connection->write(bytes);
        });
    }

    void closeConnection()
    {
        run([this] {
            if (m_connection)
                m_connection->close();
        });
    }

    static bool waitFor(const std::function<bool()> &condition, int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (!condition()) {
            if (timer.elapsed() > timeoutMs)
                return false;
            QTest::qWait(10);
        }
        return true;
    }

private:
    void run(const std::function<void()> &job)
    {
        QMetaObject::invokeMethod(&m_context, job, Qt::BlockingQueuedConnection);
    }

    void listen()
    {
        if (m_transport == Tcp) {
            m_tcpServer = new QTcpServer;
            m_tcpServer->listen(QHostAddress::LocalHost, 0);
            m_port = m_tcpServer->serverPort();
            QObject::connect(m_tcpServer, &QTcpServer::newConnection, &m_context,
                             [this] { adopt(m_tcpServer->nextPendingConnection()); });
            return;
        }
        // Local servers are named after a port; pick one no other test process of this run uses.
        static int counter = 0;
        m_port = quint16(20000 + (QCoreApplication::applicationPid() * 7 + counter++) % 40000);
        m_localServer = new QLocalServer;
        const QString name = QStringLiteral("__TIV__RPC__%1__").arg(m_port);
        QLocalServer::removeServer(name);
        m_localServer->listen(name);
        QObject::connect(m_localServer, &QLocalServer::newConnection, &m_context,
                         [this] { adopt(m_localServer->nextPendingConnection()); });
    }

    void adopt(QIODevice *connection)
    {
        delete m_connection;
        m_connection = connection;
        {
            QMutexLocker lock(&m_lock);
            ++m_connectionCount;
            m_connected = true;
            m_received.clear();
            m_parsed = 0;
            m_replied = false;
        }
        QObject::connect(connection, &QIODevice::readyRead, &m_context, [this, connection] { onReadyRead(connection); });
        auto lost = [this, connection] {
            QMutexLocker lock(&m_lock);
            if (m_connection == connection)
                m_connected = false;
        };
        if (auto *tcp = qobject_cast<QTcpSocket *>(connection))
            QObject::connect(tcp, &QTcpSocket::disconnected, &m_context, lost);
        else if (auto *local = qobject_cast<QLocalSocket *>(connection))
            QObject::connect(local, &QLocalSocket::disconnected, &m_context, lost);
    }

    struct Request
    {
        QString name;
        unsigned int sequenceNumber = 0;
        QByteArray param;
    };

    void onReadyRead(QIODevice *connection)
    {
        if (connection != m_connection)
            return;
        QByteArray reply;
        QList<Request> requests;
        RequestHandler handler;
        {
            QMutexLocker lock(&m_lock);
            m_received += connection->readAll();
            if (!m_replied && !m_clientGreeting.isEmpty() && m_received.size() >= m_clientGreeting.size()) {
                m_replied = true;
                m_parsed = m_clientGreeting.size();
                reply = m_reply;
            }
            if (m_replied)
                requests = takeRequests();
            handler = m_handler;
        }
        if (!reply.isEmpty())
            connection->write(reply);
        // Outside the lock: a handler may use the peer or the client under test.
        for (const Request &request : qAsConst(requests)) {
            if (handler)
                connection->write(handler(request.name, request.sequenceNumber, request.param));
        }
    }

    // Walks the frames after the greeting and returns the remote-call requests; called with the lock held.
    QList<Request> takeRequests()
    {
        QList<Request> requests;
        while (m_received.size() - m_parsed >= 5) {
            const quint8 type = quint8(m_received.at(m_parsed));
            const quint32 length = qFromLittleEndian<quint32>(m_received.constData() + m_parsed + 1);
            if (quint32(m_received.size() - m_parsed - 5) < length)
                break;
            const QByteArray body = m_received.mid(m_parsed + 5, int(length));
            m_parsed += 5 + int(length);
            Request request;
            if (type == 1 && tiv::rpc::messages::RPCRequest::decode(body, &request.name, &request.sequenceNumber,
                                                                    &request.param))
                requests.append(request);
        }
        return requests;
    }

    const Transport m_transport;
    QThread m_thread;
    QObject m_context;
    QTcpServer *m_tcpServer = nullptr;
    QLocalServer *m_localServer = nullptr;
    QIODevice *m_connection = nullptr;
    quint16 m_port = 0;

    mutable QMutex m_lock;
    QByteArray m_clientGreeting;
    QByteArray m_reply;
    RequestHandler m_handler;
    int m_connectionCount = 0;
    bool m_connected = false;
    QByteArray m_received;
    int m_parsed = 0;
    bool m_replied = false;
};

/// A transport client named "tester" that connects to a raw peer of the given transport.
struct ClientOnRawPeer
{
    RawPeer peer;
    tiv::rpc::Client client;

    explicit ClientOnRawPeer(RawPeer::Transport transport = RawPeer::Tcp) : peer(transport)
    {
        client.setName(QStringLiteral("tester"));
        client.setLocalIPCEnabled(transport == RawPeer::Local);
        client.setAddress(peer.address());
    }

    /// Connects; true once the client reports the connection (after the peer's greeting and configuration).
    bool connect()
    {
        QSignalSpy connected(&client, &tiv::rpc::Client::connected);
        client.connectToServer();
        return connected.wait(5000);
    }

    /// Lets the peer answer the greeting with `reply`, then connects.
    bool connectWith(const QByteArray &reply)
    {
        peer.setReply("tester", reply);
        return connect();
    }
};

} // namespace tivtest
