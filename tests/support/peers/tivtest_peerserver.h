#pragma once

#include "tiv_korvella_rpc_Server.h"

#include <QObject>
#include <QString>
#include <QThread>

#include <functional>
#include <type_traits>
#include <utility>

namespace tivtest {

/// A JSON document with its binary part, as the JSON-with-data topics carry them.
struct JsonWithData
{
    QByteArray json;
    QByteArray data;
};

/// Attaches a listener to a topic of the server: handler runs on `receiver` in the server's thread for every
/// value a client publishes on it.
template<typename Receiver, typename Payload>
void listenTo(tiv::korvella::rpc::Server &server, const QString &wireName, Receiver *receiver,
              void (Receiver::*handler)(const Payload &, const tiv::rpc::ClientInfo &, tiv::rpc::ErrorCode))
{
    server.registerTopicListener(wireName, QSharedPointer<tiv::rpc::TopicListenerBase>(
                                               new tiv::rpc::detail::TopicListener<Receiver, Payload>(receiver, handler)));
}

/// Runs a robot protocol server in a thread of its own with an event loop, on an ephemeral port with local
/// IPC off, so that clients in the test's thread may make blocking calls to it. The server object lives in
/// that thread: connect to its signals with a receiver of your own thread and reach it through call().
class PeerServer
{
public:
    using Server = tiv::korvella::rpc::Server;
    /// Makes the server; lets a test run a subclass with its own hooks.
    using Factory = std::function<Server *()>;
    /// Runs in the server's thread after the topics are declared and before the server listens.
    using SetUp = std::function<void(Server &)>;

    enum class Topics {
        All,            ///< init() runs, with every shared-memory size set to 0 (no segments)
        ConstructorOnly ///< init() is left to the test
    };

    explicit PeerServer(const SetUp &setUp = SetUp(), Topics topics = Topics::All, const Factory &factory = Factory());
    /// Destroys the server in its thread, then ends the thread.
    ~PeerServer();

    PeerServer(const PeerServer &) = delete;
    PeerServer &operator=(const PeerServer &) = delete;

    /// The port the server really listens on.
    quint16 port() const { return m_port; }
    /// "127.0.0.1:<port>", as a protocol client takes it.
    QString address() const;
    Server *server() const { return m_server; }

    /// Runs f(server) in the server's thread and returns its result once it ran.
    template<typename F>
    auto call(F f) -> decltype(f(std::declval<Server &>()))
    {
        using Result = decltype(f(std::declval<Server &>()));
        if constexpr (std::is_void<Result>::value) {
            runBlocking([&] { f(*m_server); });
        } else {
            Result result{};
            runBlocking([&] { result = f(*m_server); });
            return result;
        }
    }

    /// Publishes a payload on a topic of the server, in its thread; false when the server refused it.
    bool publish(const QString &wireName, const QSharedPointer<const tiv::rpc::serialization::Serializable> &payload);

private:
    void runBlocking(const std::function<void()> &work);

    QThread m_thread;
    QObject m_home;
    Server *m_server = nullptr;
    quint16 m_port = 0;
};

} // namespace tivtest
