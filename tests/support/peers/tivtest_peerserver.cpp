/*
 * Runs a protocol server on a thread that belongs to this object, so that a test can block on its
 * own thread while the server still answers. Work on the server goes through runBlocking(), which
 * posts to m_home, an object living in that thread, and waits. Construction, publishing and
 * destruction take this same path.
 */
#include "tivtest_peerserver.h"

#include "tiv_korvella_rpc_TopicCatalogue.h"

namespace tivtest {

PeerServer::PeerServer(const SetUp &setUp, Topics topics, const Factory &factory)
{
    m_thread.setObjectName(QStringLiteral("PeerServer"));
    m_thread.start();
    m_home.moveToThread(&m_thread);
    runBlocking([&] {
        m_server = factory ? factory() : new Server;
        m_server->setPort(0);
        m_server->setLocalIPCEnabled(false);
        if (topics == Topics::All) {
            // Local IPC is off, so segments would serve no one.
            for (const auto &topic : tiv::korvella::rpc::TopicCatalogue::topics()) {
                if (topic.hasSharedMemory())
                    m_server->setParameter(topic.sharedMemoryParameter, 0);
            }
            m_server->init();
        }
        if (setUp)
            setUp(*m_server);
        m_server->listen(true);
        // Port 0 lets the system choose, so the real number is known only after listen().
        m_port = m_server->serverPort();
    });
}

PeerServer::~PeerServer()
{
    // The server must go while the event loop still runs; after quit() this blocking call would
    // never return.
    runBlocking([this] {
        delete m_server;
        m_server = nullptr;
    });
    m_thread.quit();
    m_thread.wait();
}

QString PeerServer::address() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

bool PeerServer::publish(const QString &wireName,
                         const QSharedPointer<const tiv::rpc::serialization::Serializable> &payload)
{
    return call([&](Server &server) {
        // The exception is caught here because it must not travel through the event loop of the
        // server's thread.
        try {
            server.publishTopic(wireName, payload);
            return true;
        } catch (const tiv::rpc::Exception &) {
            return false;
        }
    });
}

void PeerServer::runBlocking(const std::function<void()> &work)
{
    // A blocking queued call from the server's own thread would wait for itself forever, so the
    // work runs directly there.
    if (QThread::currentThread() == &m_thread)
        work();
    else
        QMetaObject::invokeMethod(&m_home, work, Qt::BlockingQueuedConnection);
}

} // namespace tivtest
