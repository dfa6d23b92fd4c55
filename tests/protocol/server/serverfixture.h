#pragma once

#include <QtTest>

#include "tivtest_peerserver.h"

#include "tiv_korvella_rpc_Client.h"
#include "tiv_korvella_rpc_Server.h"
#include "tiv_korvella_rpc_once.h"

#include <QMetaMethod>
#include <QSignalSpy>

#include <memory>

// The network address signals carry it; Qt declares no meta-type for it.
Q_DECLARE_METATYPE(QHostAddress)

// Helpers for tests of the robot protocol server running in a PeerServer thread, with protocol clients in
// the test's thread (so that their blocking remote calls are answered).
namespace servertest {

using tiv::korvella::rpc::Client;
using tiv::korvella::rpc::Server;
using tivtest::PeerServer;

/// The application name the tests run under; the server's log-level topic is filtered by it.
inline constexpr char applicationName[] = "robotd";

/// A value as a signal argument in the expected argument lists.
template<typename T>
QVariant value(const T &v)
{
    return QVariant::fromValue(v);
}

/// Registers the signal argument types that the server's and the client's signals carry.
inline void registerSignalTypes()
{
    tiv::korvella::rpc::once();
    qRegisterMetaType<tiv::rpc::ErrorCode>();
    qRegisterMetaType<tiv::rpc::ClientInfo>();
    qRegisterMetaType<tiv::rpc::ClientInfoSet>();
    qRegisterMetaType<QAbstractSocket::SocketError>();
    qRegisterMetaType<QHostAddress>();
    qRegisterMetaType<QVector<bool>>();
    qRegisterMetaType<QVector<tiv::rpc::ClientInfo>>();
    qRegisterMetaType<QVector<tiv::korvella::rpc::GrapplerServoInfo>>();
    qRegisterMetaType<QMap<QString, QVector<QSize>>>();
}

/// A protocol client of the server at `address`, connected (the parameter push answered) when returned.
inline std::unique_ptr<Client> connectedClient(const QString &address, const QString &name = QString())
{
    auto client = std::make_unique<Client>();
    client->setLocalIPCEnabled(false);
    if (!name.isEmpty())
        client->setName(name);
    QSignalSpy connected(client.get(), &Client::is_connected);
    client->setAddress(address);
    // The connect gets as long as the wait: a loaded machine can miss the default limit, and the client does
    // not retry on its own.
    constexpr int connectMs = 10000;
    client->connectToServer(connectMs);
    if (connected.isEmpty() && !connected.wait(connectMs))
        return nullptr;
    return client;
}

/// A protocol server in a PeerServer thread and one protocol client connected to it, for a test class to
/// start and stop around its test functions.
class HostWithClient
{
protected:
    /// Starts the server and connects the client; false when the client does not connect.
    bool startHost()
    {
        m_host = std::make_unique<PeerServer>();
        m_client = connectedClient(m_host->address());
        return m_client != nullptr;
    }

    /// Drops the client, then stops the server.
    void stopHost()
    {
        m_client.reset();
        m_host.reset();
    }

    std::unique_ptr<PeerServer> m_host;
    std::unique_ptr<Client> m_client;
};

/// A blocking remote call; the result payload of type R, or throws tiv::rpc::Exception.
template<typename R>
R remoteCall(Client &client, const QString &function,
             const QSharedPointer<const tiv::rpc::serialization::Serializable> &parameter)
{
    const auto result = QSharedPointer<R>::create();
    client.invoke(function, parameter, result, true);
    return *result;
}

/// The signal of that name of the object's class.
inline QMetaMethod signalNamed(const QObject &object, const QByteArray &name)
{
    const QMetaObject *meta = object.metaObject();
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() == QMetaMethod::Signal && method.name() == name)
            return method;
    }
    return QMetaMethod();
}

/// Records a signal of the server where it is emitted, in the server's thread, and reads the records from
/// the test's thread.
class ServerSpy
{
public:
    ServerSpy(PeerServer &host, const QByteArray &signal) : m_host(host)
    {
        m_spy = host.call([&](Server &server) {
            const QMetaMethod method = signalNamed(server, signal);
            return method.isValid() ? new QSignalSpy(&server, method) : nullptr;
        });
    }

    ~ServerSpy()
    {
        m_host.call([this](Server &) { delete m_spy; });
    }

    bool isValid() const { return m_spy && m_spy->isValid(); }
    QList<QVariantList> calls() const
    {
        return m_host.call([this](Server &) { return QList<QVariantList>(*m_spy); });
    }
    int count() const { return calls().size(); }

private:
    PeerServer &m_host;
    QSignalSpy *m_spy = nullptr;
};

/// Records the lines that a server (or client) logs, in the test's thread.
class LogRecorder
{
public:
    template<typename Source>
    explicit LogRecorder(Source *source)
    {
        QObject::connect(source, &Source::log, &m_context,
                         [this](const QString &line, int level) { m_lines << QStringLiteral("%1 %2").arg(level).arg(line); });
    }

    /// Each line as "<level> <text>".
    const QStringList &lines() const { return m_lines; }

private:
    QObject m_context;
    QStringList m_lines;
};

} // namespace servertest
