// Runs the Qt Quick Test cases in tests/qml/window against the interface's files compiled into the resources, with
// the real singletons made as main makes them and a fleet-server test peer over 127.0.0.1 that the cases reach
// through the context property fleetServer; what the console asks the desktop to open is recorded in the context
// property desktop.
#include "AppSettings.h"
#include "ConsoleStartup.h"
#include "DebugObjects.h"
#include "GoalPoseContainer.h"
#include "Help.h"
#include "JobContainer.h"
#include "Log.h"
#include "MapProvider.h"
#include "MapProviderNotifier.h"
#include "CameraImageProvider.h"
#include "DebugObjectsImageProvider.h"
#include "MyCom.h"
#include "MyPlant4.h"
#include "NavAreaContainer.h"
#include "NavMapPainter.h"
#include "PathNetwork.h"
#include "PathStatus.h"
#include "RobotContainer.h"
#include "StationsContainer.h"
#include "Utils.h"

#include "tivtest_fleetserverpeer.h"
#include "tivtest_privatehome.h"
#include "tivtest_qmlwarnings.h"

#include <tiv_korvella_api2_functions.h>

#include <QBuffer>
#include <QColor>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMetaEnum>
#include <QMutex>
#include <QQmlContext>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpServer>
#include <QtQuickTest>

#include <memory>

// The fleet-server peer as the QML cases see it: what they may publish, and what the peer received.
class FleetServer : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString address READ address CONSTANT)
    Q_PROPERTY(QString silentAddress READ silentAddress CONSTANT)
    Q_PROPERTY(QString refusingAddress READ refusingAddress CONSTANT)
public:
    FleetServer()
    {
        // Accepts connections and never greets: a connection to it stays in the making.
        m_silent.listen(QHostAddress::LocalHost);
        // A port that was free a moment ago and has nobody listening on it now.
        QTcpServer refusing;
        refusing.listen(QHostAddress::LocalHost);
        m_refusingPort = refusing.serverPort();
        refusing.close();

        auto* server = m_peer.peerServer().server();
        connect(server, &tiv::rpc::Server::clientConnected, server,
                [this](const tiv::rpc::ClientInfo& client) {
                    QMutexLocker lock(&m_mutex);
                    m_clients.append(client);
                },
                Qt::DirectConnection);
        connect(server, &tiv::rpc::Server::clientDisconnected, server,
                [this](const tiv::rpc::ClientInfo& client) {
                    QMutexLocker lock(&m_mutex);
                    m_clients.removeAll(client);
                },
                Qt::DirectConnection);
    }

    QString address() const { return m_peer.address(); }
    QString silentAddress() const { return QStringLiteral("127.0.0.1:%1").arg(m_silent.serverPort()); }
    QString refusingAddress() const { return QStringLiteral("127.0.0.1:%1").arg(m_refusingPort); }

    // A map of one colour with a frame of another, so that its placement shows in its pixels.
    Q_INVOKABLE bool publishMap(bool localisation, int width, int height, double resolution, double offsetx,
                                double offsety, const QColor& colour)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        tivtest::FleetServerPeer::Map map;
        map.data = png;
        map.width = width;
        map.height = height;
        map.resolution = resolution;
        map.offsetx = offsetx;
        map.offsety = offsety;
        return m_peer.publishMap(localisation ? tivtest::FleetServerPeer::MapLayer::Localisation
                                              : tivtest::FleetServerPeer::MapLayer::Navigation,
                                 map);
    }

    // document names the peer's Document enumerator ("RobotTable", "LocalizationMode", "GoalPoses" ...).
    Q_INVOKABLE bool publishDocument(const QString& document, const QString& json)
    {
        bool known = false;
        const int value = QMetaEnum::fromType<tivtest::FleetServerPeer::Document>().keyToValue(
            document.toLatin1().constData(), &known);
        return known && m_peer.publishDocument(tivtest::FleetServerPeer::Document(value), json.toUtf8());
    }

    Q_INVOKABLE int clientCount() const
    {
        QMutexLocker lock(&m_mutex);
        return m_clients.size();
    }

    // Closes every client's connection from the server's side, as a lost network would.
    Q_INVOKABLE void dropClients()
    {
        QList<tiv::rpc::ClientInfo> clients;
        {
            QMutexLocker lock(&m_mutex);
            clients = m_clients;
        }
        m_peer.peerServer().call([&clients](tiv::korvella::rpc::Server& server) {
            for (const tiv::rpc::ClientInfo& client : clients)
                server.disconnectClient(client.address, quint16(client.port));
        });
    }

    Q_INVOKABLE QStringList commands() const { return m_peer.commands(); }
    Q_INVOKABLE int editedPathNetworkCount() const { return m_peer.editedPathNetworks().size(); }

private:
    QTcpServer m_silent;
    quint16 m_refusingPort = 0;
    mutable QMutex m_mutex;
    QList<tiv::rpc::ClientInfo> m_clients;
    // Last, so that it goes first: its server reports the clients it drops while it closes.
    tivtest::FleetServerPeer m_peer;
};

// What the console asks the desktop to open, recorded instead of a browser opening, and the files beside the
// console's executable.
class Desktop : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString consoleDir READ consoleDir CONSTANT)
    Q_PROPERTY(QString programDir READ programDir CONSTANT)
public:
    QString consoleDir() const { return QStringLiteral(CONSOLE_DIR); }
    QString programDir() const { return QCoreApplication::applicationDirPath(); }

    Q_INVOKABLE QStringList openedUrls() const { return m_opened; }
    Q_INVOKABLE void clear() { m_opened.clear(); }
    Q_INVOKABLE bool exists(const QString& path) const { return QFileInfo(path).isFile(); }

    /// The pictures and the style sheet that the page at `path` uses, as files that do not exist beside it.
    Q_INVOKABLE QStringList missingPictures(const QString& path) const
    {
        QFile page(path);
        if (!page.open(QIODevice::ReadOnly))
            return {path};
        const QString text = QString::fromUtf8(page.readAll());
        QStringList missing;
        const QRegularExpression picture(QStringLiteral("<(?:img [^>]*src|link [^>]*href)=\"([^\"]+)\""));
        QRegularExpressionMatchIterator pictures = picture.globalMatch(text);
        while (pictures.hasNext()) {
            const QString file = QFileInfo(path).dir().filePath(pictures.next().captured(1));
            if (!QFileInfo(file).isFile())
                missing.append(file);
        }
        return missing;
    }

public slots:
    void open(const QUrl& url) { m_opened.append(url.toString()); }

private:
    QStringList m_opened;
};

class Setup : public QObject
{
    Q_OBJECT

public slots:
    void applicationAvailable()
    {
        QStandardPaths::setTestModeEnabled(true);
        ConsoleStartup::nameApplication();
        QSettings().clear();
        ConsoleStartup::registerMetaTypes();
        ConsoleStartup::createEagerObjects();
        ConsoleStartup::registerQmlTypes();
        m_fleetServer = std::make_unique<FleetServer>();
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_desktop, "open");
    }

    void qmlEngineAvailable(QQmlEngine* engine)
    {
        tivtest::failOnQmlWarnings(*engine);
        ConsoleStartup::addImageProviders(*engine);
        ConsoleStartup::setContextProperties(*engine);
        engine->rootContext()->setContextProperty(QStringLiteral("fleetServer"), m_fleetServer.get());
        engine->rootContext()->setContextProperty(QStringLiteral("desktop"), &m_desktop);
        keepSingletonsAcrossEngines();
        // Every test file has an engine of its own, and the providers go with it.
        connect(engine, &QObject::destroyed, this, [] {
            MapProvider::_impl = nullptr;
            DebugObjectsImageProvider::_impl = nullptr;
            CameraImageProvider::_impl = nullptr;
        });
    }

    void cleanupTestCase()
    {
        tiv::korvella::api2::shutdown();
        m_fleetServer.reset();
    }

private:
    const tivtest::PrivateHome m_home;
    // In the program one engine owns the singletons for its whole life; here each test file's engine would
    // delete them, so they are made now and stay with this process.
    static void keepSingletonsAcrossEngines()
    {
        if (!Utils::_impl)
            Utils::_impl = new Utils();
        if (!MapProviderNotifier::_impl)
            MapProviderNotifier::_impl = new MapProviderNotifier();
        if (!Log::_impl)
            Log::_impl = new Log();
        if (!AppSettings::_impl)
            AppSettings::_impl = new AppSettings();
        if (!Help::_impl)
            Help::_impl = new Help();
        const QList<QObject*> singletons{Utils::_impl,          MyCom::_impl,          MyPlant4::_impl,
                                         RobotContainer::_impl, JobContainer::_impl,   MapProviderNotifier::_impl,
                                         NavMapPainter::_impl,  NavAreaContainer::_impl, GoalPoseContainer::_impl,
                                         StationsContainer::_impl, PathStatus::_impl, PathNetwork::_impl,
                                         DebugObjects::_impl,   Log::_impl,            AppSettings::_impl,
                                         Help::_impl};
        for (QObject* singleton : singletons)
            QQmlEngine::setObjectOwnership(singleton, QQmlEngine::CppOwnership);
    }

    std::unique_ptr<FleetServer> m_fleetServer;
    Desktop m_desktop;
};

QUICK_TEST_MAIN_WITH_SETUP(window, Setup)

#include "tst_window.moc"
