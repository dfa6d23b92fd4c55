#pragma once

// The fleet side of the application as main builds it, against the fleet-server test peer over 127.0.0.1:
// the fleet connection first (it must be connection 1), the containers the fleet link feeds, then the link.

#include "MyCom.h"
#include "MyPlant4.h"
#include "RobotContainer.h"

#include "tivtest_fleetserverpeer.h"

#include <QCoreApplication>
#include <QMutex>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStringList>
#include <QTest>

#include <memory>

namespace apptest {

/// Settings of a test go to the test location, under the application's organisation.
inline void useTestSettings(const char* applicationName)
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("TIV GmbH"));
    QCoreApplication::setApplicationName(QLatin1String(applicationName));
    QSettings().clear();
}

/// Records the topics that the fleet connection ("mycom") subscribes ("+topic") and unsubscribes ("-topic")
/// at a peer.
class SubscriptionWatch
{
public:
    explicit SubscriptionWatch(tivtest::FleetServerPeer& peer)
        : m_state(std::make_shared<State>())
    {
        const auto record = [state = m_state](QChar sign) {
            return [state, sign](const QString& topic, const tiv::rpc::ClientInfo& info) {
                if (info.name != QLatin1String("mycom"))
                    return;
                QMutexLocker lock(&state->mutex);
                state->changes << sign + topic;
            };
        };
        tiv::korvella::rpc::Server* server = peer.peerServer().server();
        m_connections << QObject::connect(server, &tiv::rpc::Server::registeredTopicListener, server,
                                          record(QLatin1Char('+')), Qt::DirectConnection);
        m_connections << QObject::connect(server, &tiv::rpc::Server::unregisteredTopicListener, server,
                                          record(QLatin1Char('-')), Qt::DirectConnection);
    }
    ~SubscriptionWatch()
    {
        for (const QMetaObject::Connection& connection : qAsConst(m_connections))
            QObject::disconnect(connection);
    }

    bool has(const QString& topic) const { return changes().contains(QLatin1Char('+') + topic); }

    QStringList changes() const
    {
        QMutexLocker lock(&m_state->mutex);
        return m_state->changes;
    }

private:
    struct State
    {
        QMutex mutex;
        QStringList changes;
    };
    std::shared_ptr<State> m_state;
    QList<QMetaObject::Connection> m_connections;
};

class FleetFixture
{
public:
    FleetFixture()
    {
        MyCom::_impl = new MyCom;
        RobotContainer::_impl = new RobotContainer;
        MyPlant4::_impl = new MyPlant4;
    }
    ~FleetFixture()
    {
        delete MyPlant4::_impl;
        delete RobotContainer::_impl;
        delete MyCom::_impl;
        watch.reset();
        peer.reset();
    }

    /// A fresh peer, connected, with every fleet topic subscribed (the last one the link asks for is the
    /// navigation map).
    bool connectToNewPeer()
    {
        watch.reset();
        peer = std::make_unique<tivtest::FleetServerPeer>();
        watch = std::make_unique<SubscriptionWatch>(*peer);
        MyCom::_impl->setServerAddress(peer->address());
        MyCom::_impl->establishConnection();
        return QTest::qWaitFor([] { return MyCom::_impl->connectionStatus() == 2; }, 10000)
               && QTest::qWaitFor([this] { return watch->has(QStringLiteral("tiv_korvella_rpc_mapPlanner")); }, 10000);
    }

    std::unique_ptr<tivtest::FleetServerPeer> peer;
    std::unique_ptr<SubscriptionWatch> watch;
};

} // namespace apptest


namespace apptest {

/// Returns once every fleet document published before the call has been delivered to MyPlant4: the peer
/// sends in order and the pump delivers every kind that arrived, so a new own-robot id seen means the rest
/// was seen too.
inline bool fleetBarrier(tivtest::FleetServerPeer& peer)
{
    static int next = 1000;
    const int id = ++next;
    QSignalSpy changed(MyPlant4::_impl, &MyPlant4::myKorvellaIdChanged);
    if (!peer.publishDocument(tivtest::FleetServerPeer::Document::OwnRobotId,
                              QStringLiteral("{\"myrobotid\": \"%1\"}").arg(id).toLatin1()))
        return false;
    return QTest::qWaitFor([&] { return MyPlant4::_impl->myKorvellaId() == id; }, 10000);
}

} // namespace apptest
