#pragma once

// A fleet connection to the fleet-server test peer for the layout model's tests: documents the peer publishes
// reach the layout containers as the fleet link hands them on, and what the containers send is recorded at the
// peer.

#include "GoalPoseContainer.h"
#include "MyPlant4.h"
#include "NavAreaContainer.h"
#include "PathNetwork.h"
#include "PathStatus.h"
#include "StationsContainer.h"
#include "tiv_korvella_api2_Com.h"
#include "tivtest_fleetserverpeer.h"

#include <QAtomicInt>
#include <QDomDocument>
#include <QObject>
#include <QSet>
#include <QTest>

#include <memory>

namespace layouttest {

using Document = tivtest::FleetServerPeer::Document;

/// Counts the layout documents delivered on the fleet connection; the fleet link, bound to the same connection
/// and made before it, has handed each on to its model by the time it is counted here.
class DeliveryCounter : public tiv::korvella::api2::Plant4
{
public:
    void smartlocationsEvent(const char*, unsigned int) override { ++delivered; }
    void smartstationsEvent(const char*, unsigned int) override { ++delivered; }
    void mclayoutEvent(const char*, unsigned int) override { ++delivered; }
    void mcstatusEvent(const char*, unsigned int) override { ++delivered; }
    void pathnetworkEvent(const char*, unsigned int) override { ++delivered; }

    int delivered = 0;
};

/// The fleet server peer, the fleet connection (the process's first, id 1), the fleet link that sends and
/// receives, and the delivery counter.
class Fleet
{
public:
    Fleet()
        : m_subscribed(std::make_shared<Subscribed>())
    {
        peer = std::make_unique<tivtest::FleetServerPeer>();
        auto subscribed = m_subscribed;
        QObject::connect(
            peer->peerServer().server(), &tiv::rpc::Server::registeredTopicListener, peer->peerServer().server(),
            [subscribed](const QString& topic, const tiv::rpc::ClientInfo&) {
                QMutexLocker lock(&subscribed->mutex);
                subscribed->topics.insert(topic);
            },
            Qt::DirectConnection);
        com = std::make_unique<tiv::korvella::api2::Com>("layout", true, false);
        com->setAddress(peer->address().toLatin1().constData());
        com->connectToServer(true);
        link = std::make_unique<MyPlant4>();
        MyPlant4::_impl = link.get();
        counter = std::make_unique<DeliveryCounter>();
    }

    ~Fleet()
    {
        MyPlant4::_impl = nullptr;
        counter.reset();
        link.reset();
        com.reset();
        peer.reset();
    }

    /// Whether the connection listens to every layout topic at the peer.
    bool ready() const
    {
        return QTest::qWaitFor([this] {
            QMutexLocker lock(&m_subscribed->mutex);
            for (const char* topic : {"pathnetwork", "smartlocations", "smartstations", "mclayout", "mcstatus"}) {
                if (!m_subscribed->topics.contains(QStringLiteral("tiv_korvella_rpc_") + QLatin1String(topic)))
                    return false;
            }
            return true;
        });
    }

    /// Publishes a document and pumps the fleet connection until the document was delivered.
    bool deliver(Document document, const QByteArray& bytes)
    {
        const int before = counter->delivered;
        if (!peer->publishDocument(document, bytes))
            return false;
        return QTest::qWaitFor([&] {
            com->processEvents();
            return counter->delivered > before;
        });
    }

    /// The text command the peer receives after `before` earlier ones; empty when none comes.
    QString commandAfter(int before) const
    {
        if (!QTest::qWaitFor([&] { return peer->commands().size() > before; }))
            return QString();
        return peer->commands().at(before);
    }

    /// The edited path-network document the peer receives after `before` earlier ones.
    QByteArray editedNetworkAfter(int before) const
    {
        if (!QTest::qWaitFor([&] { return peer->editedPathNetworks().size() > before; }))
            return QByteArray();
        return peer->editedPathNetworks().at(before);
    }

    std::unique_ptr<tivtest::FleetServerPeer> peer;
    std::unique_ptr<tiv::korvella::api2::Com> com;
    std::unique_ptr<MyPlant4> link;
    std::unique_ptr<DeliveryCounter> counter;

private:
    struct Subscribed
    {
        QMutex mutex;
        QSet<QString> topics;
    };
    std::shared_ptr<Subscribed> m_subscribed;
};

/// The layout containers, made in the order the application makes them.
struct Layout
{
    Layout()
    {
        goalPoses = std::make_unique<GoalPoseContainer>();
        stations = std::make_unique<StationsContainer>();
        network = std::make_unique<PathNetwork>();
        status = std::make_unique<PathStatus>();
        NavAreaContainer::init();
    }
    ~Layout()
    {
        delete NavAreaContainer::singleton();
        status.reset();
        network.reset();
        stations.reset();
        goalPoses.reset();
    }
    std::unique_ptr<GoalPoseContainer> goalPoses;
    std::unique_ptr<StationsContainer> stations;
    std::unique_ptr<PathNetwork> network;
    std::unique_ptr<PathStatus> status;
};

/// The fixture of every layout test: one fleet for the test case, fresh layout containers for each test. A test
/// file that derives from it includes "moc_layouttest_fleet.cpp".
class LayoutTestCase : public QObject
{
    Q_OBJECT
protected:
    std::unique_ptr<Fleet> m_fleet;
    std::unique_ptr<Layout> m_layout;

private slots:
    void initTestCase()
    {
        m_fleet = std::make_unique<Fleet>();
        QVERIFY(m_fleet->ready());
    }
    void init() { m_layout = std::make_unique<Layout>(); }
    void cleanup() { m_layout.reset(); }
    void cleanupTestCase() { m_fleet.reset(); }
};

} // namespace layouttest
