// Runs the Qt Quick Test cases in tests/qml/editors against the whole window, with the singletons set up as the
// executable sets them up, the fleet connection made to the fleet-server test peer and a robot test peer serving
// logs; the cases read what the peers received through the object "peers".
#include "AppSettings.h"
#include "ConsoleStartup.h"
#include "DebugObjects.h"
#include "GoalPoseContainer.h"
#include "Help.h"
#include "JobContainer.h"
#include "Log.h"
#include "MapProviderNotifier.h"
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
#include "tivtest_robotpeer.h"

#include <tiv_korvella_api2_functions.h>

#include <QBuffer>
#include <QDesktopServices>
#include <QDirIterator>
#include <QDomDocument>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QMutex>
#include <QQmlContext>
#include <QQmlEngine>
#include <QHash>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>
#include <QtQuickTest>

#include <memory>

namespace {

using Document = tivtest::FleetServerPeer::Document;

// An element as a tree of plain values: name, attributes, text and child elements; attribute order and
// whitespace between elements carry no meaning, so two documents compare equal exactly when these trees do.
QVariantMap elementTree(const QDomElement& element)
{
    QVariantMap attributes;
    const QDomNamedNodeMap nodes = element.attributes();
    for (int i = 0; i < nodes.count(); ++i)
        attributes.insert(nodes.item(i).nodeName(), nodes.item(i).nodeValue());
    QVariantList children;
    QString text;
    for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.isElement())
            children.append(elementTree(child.toElement()));
        else if (child.isText())
            text += child.nodeValue().trimmed();
    }
    return {{"name", element.tagName()}, {"attributes", attributes}, {"text", text}, {"children", children}};
}

QByteArray png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

/// What the cases need of the peers: publish documents and maps, read what the console sent, play a robot's log
/// service.
class Peers : public QObject
{
    Q_OBJECT
public:
    explicit Peers(const QString& home)
        : m_home(home)
    {
        connect(&robot, &tivtest::RobotPeer::logRequestReceived, this,
                [this](const QByteArray& json, const QByteArray&) { answerLogRequest(json); });
        connect(robot.peerServer().server(), &tiv::rpc::Server::registeredTopicListener, this,
                [this](const QString& topic, const tiv::rpc::ClientInfo&) { ++m_robotSubscriptions[topic]; });
    }

    Q_INVOKABLE bool publish(const QString& document, const QString& text)
    {
        bool known = false;
        const int value = QMetaEnum::fromType<Document>().keyToValue(document.toLatin1().constData(), &known);
        return known && fleet.publishDocument(static_cast<Document>(value), text.toUtf8());
    }

    /// Publishes a new own-robot id and returns it: once MyPlant4 reports it, every document published before
    /// has been delivered.
    Q_INVOKABLE int publishBarrier()
    {
        const int id = ++m_barrier;
        return fleet.publishDocument(Document::OwnRobotId,
                                     QStringLiteral("{\"myrobotid\": \"%1\"}").arg(id).toLatin1())
                   ? id
                   : -1;
    }

    Q_INVOKABLE bool publishMapDirectory(const QString& json)
    {
        return fleet.publishMapDirectoryWithPreviews(json.toUtf8(), QByteArray());
    }

    /// Both maps of `width` × `height` cells: free (white) inside a wall frame (black) one cell wide, the right
    /// quarter unknown (0xFFCDCDCD), and one lone wall cell at (`width` / 2, `height` / 2).
    Q_INVOKABLE bool publishMaps(int width, int height, double resolution, double offsetx, double offsety)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::black);
        for (int y = 1; y < height - 1; ++y)
            for (int x = 1; x < width - 1; ++x)
                image.setPixel(x, y, x < width * 3 / 4 ? 0xFFFFFFFF : 0xFFCDCDCD);
        image.setPixel(width / 2, height / 2, 0xFF000000);
        tivtest::FleetServerPeer::Map map;
        map.data = png(image);
        map.width = width;
        map.height = height;
        map.resolution = resolution;
        map.offsetx = offsetx;
        map.offsety = offsety;
        return fleet.publishMap(tivtest::FleetServerPeer::MapLayer::Localisation, map)
               && fleet.publishMap(tivtest::FleetServerPeer::MapLayer::Navigation, map);
    }

    Q_INVOKABLE QStringList commands() const { return fleet.commands(); }

    Q_INVOKABLE QStringList mapDirectoryRequests() const
    {
        QStringList requests;
        for (const tivtest::JsonWithData& request : fleet.mapDirectoryRequests())
            requests.append(QString::fromUtf8(request.json));
        return requests;
    }

    Q_INVOKABLE int pathNetworkCount() const { return fleet.editedPathNetworks().size(); }
    Q_INVOKABLE QVariantMap pathNetworkTree(int index) const
    {
        return xmlTree(QString::fromUtf8(fleet.editedPathNetworks().value(index)));
    }
    Q_INVOKABLE QVariantMap xmlTree(const QString& xml) const
    {
        QDomDocument document;
        if (!document.setContent(xml))
            return {};
        return elementTree(document.documentElement());
    }

    Q_INVOKABLE int navigationMapCount() const { return fleet.editedNavigationMaps().size(); }
    /// A cell of a navigation map the console sent, as "#AARRGGBB".
    Q_INVOKABLE QString navigationMapPixel(int index, int x, int y) const
    {
        const QImage image = QImage::fromData(fleet.editedNavigationMaps().value(index).data);
        return QStringLiteral("#%1").arg(image.pixel(x, y), 8, 16, QLatin1Char('0')).toUpper().replace("X", "x");
    }

    Q_INVOKABLE QString robotAddress() const { return robot.address(); }
    /// How often a console link has subscribed the robot peer's topic of that wire name.
    Q_INVOKABLE int robotSubscriptions(const QString& topic) const { return m_robotSubscriptions.value(topic); }
    Q_INVOKABLE int robotPowerOffRequests() const { return robot.powerOffRequests(); }

    /// Serves the log list (entries as the robot writes them: "NAME", "TYPE", "ISCURRENT", "CRASHES") and, for
    /// any log asked for, the archive `content`.
    Q_INVOKABLE void serveLogs(const QVariantList& logList, const QString& content)
    {
        m_logList = logList;
        m_content = content.toUtf8();
    }

    /// Every file under the home folder, relative to it; the download folder is one of its folders.
    Q_INVOKABLE QStringList homeFiles() const
    {
        QStringList files;
        QDirIterator it(m_home, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(QDir(m_home).relativeFilePath(it.next()));
        files.sort();
        return files;
    }
    Q_INVOKABLE QString homePath() const { return m_home; }

    /// Folders the console asked the desktop to show, instead of a file browser opening.
    Q_INVOKABLE QStringList openedFolders() const { return m_openedFolders; }

public slots:
    void openFolder(const QUrl& url) { m_openedFolders.append(url.toLocalFile()); }

public:

    tivtest::FleetServerPeer fleet;
    tivtest::RobotPeer robot;

private:
    void answerLogRequest(const QByteArray& json)
    {
        const QJsonObject request = QJsonDocument::fromJson(json).object();
        const QString command = request.value("COMMAND").toString();
        const QString action = request.value("ACTION").toString();
        const QString name = request.value("NAME").toString();
        QJsonObject answer;
        QByteArray data;
        if (command == "getloglist") {
            answer = {{"RESPONSE", "getloglist"}, {"LOGS", QJsonArray::fromVariantList(m_logList)}};
        } else if (command == "getlog" && action == "compress") {
            answer = {{"RESPONSE", "getlog"}, {"NAME", name}, {"ACTION", "compress"}, {"STATUS", "finished"},
                      {"FILESIZE", m_content.size()}};
        } else if (command == "getlog" && action == "part") {
            answer = {{"RESPONSE", "getlog"}, {"NAME", name}, {"ACTION", "part"}};
            data = m_content.mid(request.value("OFFSET").toInt(), request.value("SIZE").toInt());
        } else {
            return;
        }
        robot.publishJsonWithData(4, QJsonDocument(answer).toJson(QJsonDocument::Compact), data);
    }

    const QString m_home;
    QStringList m_openedFolders;
    QHash<QString, int> m_robotSubscriptions;
    int m_barrier = 5000;
    QVariantList m_logList;
    QByteArray m_content;
};

class EditorsSetup : public QObject
{
    Q_OBJECT
public:
    explicit EditorsSetup(const QString& home)
        : m_home(home)
    {
    }

public slots:
    void applicationAvailable()
    {
        QStandardPaths::setTestModeEnabled(true);
        ConsoleStartup::nameApplication();
        ConsoleStartup::registerMetaTypes();
        ConsoleStartup::createEagerObjects();
        ConsoleStartup::registerQmlTypes();
        keepSingletonsAcrossEngines();
        m_peers = std::make_unique<Peers>(m_home);
        QDesktopServices::setUrlHandler(QStringLiteral("file"), m_peers.get(), "openFolder");
        MyCom::_impl->setServerAddress(m_peers->fleet.address());
        MyCom::_impl->establishConnection();
        if (!QTest::qWaitFor([] { return MyCom::_impl->connectionStatus() == 2; }, 10000))
            qFatal("the fleet-server peer did not connect");
    }

    void qmlEngineAvailable(QQmlEngine* engine)
    {
        tivtest::failOnQmlWarnings(*engine);
        ConsoleStartup::addImageProviders(*engine);
        ConsoleStartup::setContextProperties(*engine);
        engine->rootContext()->setContextProperty(QStringLiteral("peers"), m_peers.get());
    }

    void cleanupTestCase()
    {
        tiv::korvella::api2::shutdown();
    }

private:
    // Every test file gets an engine of its own, and an engine deletes the singletons it was handed unless they
    // are marked as the program's: the model stays, with its connection, for all files.
    static void keepSingletonsAcrossEngines()
    {
        Utils::_impl = new Utils;
        MapProviderNotifier::_impl = new MapProviderNotifier;
        Log::_impl = new Log;
        AppSettings::_impl = new AppSettings;
        Help::_impl = new Help;
        const QList<QObject*> singletons{Utils::_impl,          MyCom::_impl,         MyPlant4::_impl,
                                         RobotContainer::_impl, JobContainer::_impl,  MapProviderNotifier::_impl,
                                         NavMapPainter::_impl,  NavAreaContainer::singleton(),
                                         GoalPoseContainer::_impl, StationsContainer::_impl, PathStatus::_impl,
                                         PathNetwork::_impl,    DebugObjects::_impl,  Log::_impl,
                                         AppSettings::_impl,    Help::_impl};
        for (QObject* singleton : singletons)
            QQmlEngine::setObjectOwnership(singleton, QQmlEngine::CppOwnership);
    }

    const QString m_home;
    std::unique_ptr<Peers> m_peers;
};

int main(int argc, char** argv)
{
    // Downloads go below HOME: a folder of the test's own.
    const tivtest::PrivateHome home;
    EditorsSetup setup(home.path());
    return quick_test_main_with_setup(argc, argv, "editors", QUICK_TEST_SOURCE_DIR, &setup);
}

#include "tst_editors.moc"
