// Runs the Qt Quick Test cases in tests/qml/robots: the robots on the map, their toolbar, manual driving, the
// path status and the drawings, in the real window with the real singletons (set up as main sets them up), fed by
// a fleet-server peer and robot peers over 127.0.0.1. The cases reach the peers through the context property
// "peers".

#include "../srcs/apptest_fleet.h"
#include "../srcs/apptest_support.h"

#include "ConsoleStartup.h"
#include "GoalPoseContainer.h"
#include "JobContainer.h"
#include "NavAreaContainer.h"
#include "NavMapPainter.h"
#include "PathNetwork.h"
#include "PathStatus.h"
#include "StationsContainer.h"

#include "tivtest_fleetserverpeer.h"
#include "tivtest_qmlwarnings.h"
#include "tivtest_robotpeer.h"

#include <tiv_korvella_api2_functions.h>

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

#include <memory>
#include <vector>

// The fleet-server peer and the robot peers, as the QML cases drive and question them.
class Peers : public QObject
{
    Q_OBJECT
public:
    using Document = tivtest::FleetServerPeer::Document;

    // The console's fleet connection reaches the fleet peer; every fleet topic is subscribed on return.
    bool connectFleet()
    {
        m_fleet = std::make_unique<tivtest::FleetServerPeer>();
        m_watch = std::make_unique<apptest::SubscriptionWatch>(*m_fleet);
        connect(m_fleet.get(), &tivtest::FleetServerPeer::commandReceived, this, &Peers::commandReceived,
                Qt::QueuedConnection);
        MyCom::_impl->setServerAddress(m_fleet->address());
        MyCom::_impl->establishConnection();
        return QTest::qWaitFor([] { return MyCom::_impl->connectionStatus() == 2; }, 10000)
               && QTest::qWaitFor([this] { return m_watch->has(QStringLiteral("tiv_korvella_rpc_mapPlanner")); },
                                  10000);
    }

    void closeRobots()
    {
        m_subscriptions.clear();
        m_robots.clear();
        m_watch.reset();
        m_fleet.reset();
    }

    /// A new robot peer; its index for the other calls. Its address is robotAddress(index).
    Q_INVOKABLE int addRobot()
    {
        auto peer = std::make_unique<tivtest::RobotPeer>();
        const int index = int(m_robots.size());
        connect(peer.get(), &tivtest::RobotPeer::velocityReceived, this, [this, index] { emit velocityReceived(index); },
                Qt::QueuedConnection);
        m_subscriptions.push_back(std::make_unique<apptest::Subscriptions>(*peer));
        m_robots.push_back(std::move(peer));
        return index;
    }
    Q_INVOKABLE QString robotAddress(int index) const { return m_robots.at(index)->address(); }
    Q_INVOKABLE bool subscribed(int index, const QString& shortName) const
    {
        return m_subscriptions.at(index)->has(shortName);
    }

    /// Publishes a fleet document and returns once the console has taken it and every one before it.
    Q_INVOKABLE bool publishDocument(const QString& kind, const QString& json)
    {
        bool known = false;
        const int document = QMetaEnum::fromType<Document>().keyToValue(kind.toLatin1(), &known);
        return known && m_fleet->publishDocument(Document(document), json.toUtf8())
               && apptest::fleetBarrier(*m_fleet);
    }

    Q_INVOKABLE bool publishPose(int index, double x, double y, double phi)
    {
        return m_robots.at(index)->publishPose(x, y, phi);
    }
    Q_INVOKABLE bool publishScan(int index, const QVariantList& ranges, const QVariantList& intensities,
                                 double angleMin, double angleIncrement, double rangeMax)
    {
        QVector<float> r, i;
        for (const QVariant& value : ranges)
            r << value.toFloat();
        for (const QVariant& value : intensities)
            i << value.toFloat();
        const QVariantMap parameters{{QStringLiteral("angle_min"), angleMin},
                                     {QStringLiteral("angle_increment"), angleIncrement},
                                     {QStringLiteral("range_max"), rangeMax}};
        return m_robots.at(index)->publishScan(0, r, i, parameters);
    }
    Q_INVOKABLE bool publishJson(int index, int topic, const QString& json)
    {
        return m_robots.at(index)->publishJsonWithData(topic, json.toUtf8());
    }
    Q_INVOKABLE bool publishOutputs(int index, const QVariantList& outputs)
    {
        QVector<bool> values;
        for (const QVariant& value : outputs)
            values << value.toBool();
        return m_robots.at(index)->publishDigitalOutputs(values);
    }
    Q_INVOKABLE bool publishCameraFrame(int index, int width, int height, const QString& colour)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor(colour));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG");
        return m_robots.at(index)->publishImage(0, bytes, width, height, width * 3, QStringLiteral("jpg"));
    }

    /// A cost map of one colour with the geometry that travels beside it.
    Q_INVOKABLE bool publishCostMap(int index, int width, int height, double resolution, double offsetx,
                                    double offsety)
    {
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(qRgba(200, 0, 0, 255));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        const QJsonArray info{QJsonObject{{"type", "costMap"}, {"dataOffset", 0}, {"dataSize", png.size()}, {"EOF", true}}};
        const QJsonObject header{{"resolution", resolution}, {"offsetx", offsetx}, {"offsety", offsety}, {"INFO", info}};
        return m_robots.at(index)->publishJsonWithData(36, QJsonDocument(header).toJson(QJsonDocument::Compact), png);
    }

    /// The robot's drawings: one image drawing of one colour under the key, and nothing else.
    Q_INVOKABLE bool publishImageDrawing(int index, const QString& key, double x, double y, double opacity,
                                         int width, int height)
    {
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(qRgba(0, 0, 200, 255));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        const QJsonObject entry{{"key", key}, {"x", x}, {"y", y}, {"opacity", opacity}, {"offset", 0},
                                {"size", png.size()}};
        const QJsonObject document{{"images", QJsonArray{entry}}};
        return m_robots.at(index)->publishJsonWithData(34, QJsonDocument(document).toJson(QJsonDocument::Compact), png);
    }

    /// The velocities the robot received, oldest first, each as [vx, vy, omega].
    Q_INVOKABLE QVariantList velocities(int index) const
    {
        QVariantList list;
        for (const tivtest::RobotPeer::Velocity& v : m_robots.at(index)->velocities())
            list.append(QVariant(QVariantList{double(v.vx), double(v.vy), double(v.omega)}));
        return list;
    }
    Q_INVOKABLE QStringList commands() const { return m_fleet->commands(); }

signals:
    void velocityReceived(int index);
    void commandReceived(const QString& command);

private:
    std::unique_ptr<tivtest::FleetServerPeer> m_fleet;
    std::unique_ptr<apptest::SubscriptionWatch> m_watch;
    std::vector<std::unique_ptr<tivtest::RobotPeer>> m_robots;
    std::vector<std::unique_ptr<apptest::Subscriptions>> m_subscriptions;
};

class Setup : public QObject
{
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        apptest::useTestSettings("tst_robots");
        ConsoleStartup::registerMetaTypes();
        ConsoleStartup::createEagerObjects();
        ConsoleStartup::registerQmlTypes();
        keepSingletonsFromEngine();
        m_connected = m_peers.connectFleet();
    }
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        tivtest::failOnQmlWarnings(*engine);
        ConsoleStartup::addImageProviders(*engine);
        ConsoleStartup::setContextProperties(*engine);
        engine->rootContext()->setContextProperty(QStringLiteral("peers"), &m_peers);
        engine->rootContext()->setContextProperty(QStringLiteral("fleetConnected"), m_connected);
    }
    void cleanupTestCase()
    {
        tiv::korvella::api2::shutdown();
        m_peers.closeRobots();
    }

private:
    // The engine owns the singletons it is handed and deletes them with itself; here they must outlive it, until
    // the robot links are shut down.
    static void keepSingletonsFromEngine()
    {
        const QList<QObject*> singletons = {MyCom::_impl,          MyPlant4::_impl,          RobotContainer::_impl,
                                            DebugObjects::_impl,   PathStatus::_impl,        JobContainer::_impl,
                                            PathNetwork::_impl,    GoalPoseContainer::_impl, StationsContainer::_impl,
                                            NavMapPainter::_impl,  NavAreaContainer::singleton()};
        for (QObject* singleton : singletons)
            QQmlEngine::setObjectOwnership(singleton, QQmlEngine::CppOwnership);
    }

    Peers m_peers;
    bool m_connected = false;
};

QUICK_TEST_MAIN_WITH_SETUP(robots, Setup)

#include "tst_robots.moc"
