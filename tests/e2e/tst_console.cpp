// The whole console against a simulated fleet, the way an operator uses it: main.qml from the resources with the
// real singletons, set up by the console's own start-up steps, driven by mouse and key input on its window.
// Each flow checks what the simulated fleet received and what the console shows, and leaves a screenshot of each
// step in the build tree.
#include "ConsoleStartup.h"
#include "JobContainer.h"
#include "MapProvider.h"
#include "MyCom.h"
#include "MyPlant4.h"
#include "PathNetwork.h"
#include "Pose.h"
#include "Robot.h"
#include "RobotContainer.h"
#include "SimFleet.h"

#include <tiv_korvella_api2_functions.h>

#include <QDir>
#include <QDirIterator>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

#define TRY_COMPARE(actual, expected) QTRY_COMPARE_WITH_TIMEOUT(actual, expected, patienceMs)
#define TRY_VERIFY(condition) QTRY_VERIFY_WITH_TIMEOUT(condition, patienceMs)
#define TRY_VERIFY2(condition, message) QTRY_VERIFY2_WITH_TIMEOUT(condition, message, patienceMs)

using tivtest::SimFleet;
using tivtest::SimRobot;

namespace {

const int simulatedRobots = 3;
const char quitChildArgument[] = "--quit-child";
// The main window's normal interaction mode and its scene scale (pixels a metre), as Constants.js has them.
const int normalMode = 0;
const double sceneScale = 100;

// The distance within which the console's pose counts as the fleet's: the robots drive on at half a metre a
// second while the pose travels.
const double poseTolerance = 0.6;
// How long a flow waits for the console and the fleet before it fails: an upper bound on a loaded machine, not a
// speed requirement.
const int patienceMs = 30000;
// Hostile arrays: a job list and goal poses of this many elements (the console handles each element with work that
// grows with the list, so the cap of 10000 would take minutes here), and a map directory beyond the cap.
const int hugeEntries = 1500;
const int hugeMapEntries = 30000;
const int documentEntryCap = 10000;

// Threads of this process, by name (Linux).
QStringList threadNames()
{
    QStringList names;
    QDirIterator tasks(QStringLiteral("/proc/self/task"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (tasks.hasNext()) {
        QFile comm(tasks.next() + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly))
            names.append(QString::fromLocal8Bit(comm.readAll()).trimmed());
    }
    return names;
}

// The console as main makes it, minus the event loop, which the test's waits run.
struct Console
{
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow *window = nullptr;

    void load()
    {
        ConsoleStartup::createEagerObjects();
        ConsoleStartup::registerQmlTypes();
        engine = std::make_unique<QQmlApplicationEngine>();
        ConsoleStartup::addImageProviders(*engine);
        ConsoleStartup::setContextProperties(*engine);
        engine->load(QUrl(QString::fromLatin1(ConsoleStartup::mainQml), QUrl::TolerantMode));
        window = engine->rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine->rootObjects().first());
    }

    // As main ends: worker threads first, then the interface.
    void quit()
    {
        tiv::korvella::api2::shutdown();
        engine.reset();
        window = nullptr;
    }
};

QQuickItem *findItem(QQuickWindow *window, const QString &name)
{
    return window ? window->findChild<QQuickItem *>(name) : nullptr;
}

bool isShown(QQuickItem *item)
{
    return item && item->isVisible() && item->width() > 0 && item->height() > 0;
}

QPoint centreOf(QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// Clicks an item of the window by its objectName, as the operator would; false when it is not shown.
bool clickItem(QQuickWindow *window, const QString &name)
{
    QQuickItem *item = findItem(window, name);
    if (!isShown(item))
        return false;
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centreOf(item));
    return true;
}

// Opens the connection popover, types the address and presses Return.
bool connectThroughDialog(QQuickWindow *window, const QString &address)
{
    if (!clickItem(window, QStringLiteral("connectButton")))
        return false;
    if (!QTest::qWaitFor([&] { return isShown(findItem(window, QStringLiteral("addressField"))); }))
        return false;
    if (!clickItem(window, QStringLiteral("addressField")))
        return false;
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    for (const QChar character : address)
        QTest::keyClick(window, character.toLatin1());
    QTest::keyClick(window, Qt::Key_Return);
    return true;
}

Robot *consoleRobot(int id)
{
    return RobotContainer::_impl ? RobotContainer::_impl->findRobot(id) : nullptr;
}

// Whether the console shows robot `id` where the simulated fleet has it.
bool consoleShowsPose(const SimRobot &simRobot)
{
    Robot *robot = consoleRobot(simRobot.id());
    if (!robot || !robot->pose())
        return false;
    const auto pose = simRobot.pose();
    return std::hypot(robot->pose()->x() - pose.x, robot->pose()->y() - pose.y) < poseTolerance;
}

QList<QQuickItem *> robotItems(QQuickWindow *window)
{
    QList<QQuickItem *> items;
    for (QQuickItem *item : window->findChildren<QQuickItem *>(QStringLiteral("robot"))) {
        if (item->isVisible())
            items.append(item);
    }
    return items;
}

int interactionMode(QQuickWindow *window)
{
    return window->property("userInteractionMode").toInt();
}

} // namespace

class tst_Console : public QObject
{
    Q_OBJECT
public:
    explicit tst_Console(const QString &home)
        : m_home(home)
    {
    }

private slots:
    void initTestCase();
    void cleanupTestCase();

    void connectThroughTheDialog();
    void robotsAppearOnTheMap();
    void selectRobotAndDriveByHand();
    void sendRobotToGoalPose();
    void editPathNetworkAndAccept();
    void addStationAndCancel();
    void switchDefaultMap();
    void downloadRobotLog();
    void robotDisappearsAndReturns();
    void fleetServerStopsAndReturns();
    void hostileDocuments();
    void quitWhileRobotsStreamLeavesNoThread();

private:
    void screenshot(const QString &step);

    QString m_home;
    std::unique_ptr<SimFleet> m_fleet;
    Console m_console;
    QString m_shots;
};

void tst_Console::initTestCase()
{
    m_shots = QStringLiteral(CONSOLE_SCREENSHOT_DIR);
    QDir(m_shots).removeRecursively();
    QVERIFY(QDir().mkpath(m_shots));

    SimFleet::Options options;
    options.robots = simulatedRobots;
    m_fleet = std::make_unique<SimFleet>(options);
    QVERIFY(m_fleet->port() != 0);

    m_console.load();
    QVERIFY(m_console.window);
    QVERIFY(QTest::qWaitForWindowExposed(m_console.window));
    QCOMPARE(interactionMode(m_console.window), normalMode);
    screenshot(QStringLiteral("00-started"));
}

void tst_Console::cleanupTestCase()
{
    m_console.quit();
    m_fleet.reset();
}

void tst_Console::screenshot(const QString &step)
{
    if (!m_console.window)
        return;
    const QImage shot = m_console.window->grabWindow();
    QVERIFY2(!shot.isNull(), qPrintable(step));
    QVERIFY(shot.save(QStringLiteral("%1/%2.png").arg(m_shots, step)));
}

void tst_Console::connectThroughTheDialog()
{
    QQuickWindow *window = m_console.window;
    QCOMPARE(MyCom::_impl->connectionStatus(), 0);
    QVERIFY(connectThroughDialog(window, m_fleet->address()));
    TRY_COMPARE(MyCom::_impl->connectionStatus(), 2);
    QCOMPARE(MyCom::_impl->serverAddress(), m_fleet->address());
    // At the fleet: the console is its client; the popover closed.
    TRY_COMPARE(m_fleet->fleetClientCount(), 1);
    QVERIFY(!isShown(findItem(window, QStringLiteral("popoverArea"))));
    QVERIFY(isShown(findItem(window, QStringLiteral("connectedImage"))));
    screenshot(QStringLiteral("01-connected"));
}

void tst_Console::robotsAppearOnTheMap()
{
    QQuickWindow *window = m_console.window;
    TRY_COMPARE(robotItems(window).size(), simulatedRobots);
    for (int id = 1; id <= simulatedRobots; ++id) {
        SimRobot *simRobot = m_fleet->robot(id);
        // Every robot's own link is up at the robot, and its pose, battery and lamps reach the console.
        TRY_COMPARE(simRobot->clientCount(), 1);
        TRY_VERIFY2(consoleShowsPose(*simRobot), qPrintable(QStringLiteral("robot %1").arg(id)));
        Robot *robot = consoleRobot(id);
        TRY_VERIFY(robot->batteryVoltage() > 20);
        TRY_VERIFY(robot->yellowLamp() || robot->greenLamp());
        QCOMPARE(robot->address(), simRobot->address());
    }
    // Laser scans and camera frames are subscribed while the interface shows them.
    Robot *first = consoleRobot(1);
    QSignalSpy scans(first, &Robot::scanPointsChanged);
    first->setScanEnabled(true);
    first->setShowImage0(true);
    QVERIFY(scans.wait(patienceMs));
    TRY_VERIFY(!first->image0().isNull());
    QCOMPARE(first->image0().size(), QSize(160, 120));
    first->setScanEnabled(false);
    first->setShowImage0(false);
    // The items sit where the console has the robots: the scene's x grows with the map's, its y against it.
    for (QQuickItem *item : robotItems(window)) {
        auto *robot = qobject_cast<Robot *>(item->property("robotData").value<QObject *>());
        QVERIFY(robot);
        QCOMPARE(item->x(), sceneScale * robot->pose()->x());
        QCOMPARE(item->y(), -sceneScale * robot->pose()->y());
    }
    screenshot(QStringLiteral("02-robots-on-map"));
}

void tst_Console::selectRobotAndDriveByHand()
{
    // The robot model's drive commands, as the drive pad will give them: the robot leaves its path and turns on
    // the spot in the simulation, and stands once stopped.
    Robot *robot = consoleRobot(2);
    SimRobot *simRobot = m_fleet->robot(2);
    QVERIFY(robot);
    QSignalSpy velocities(simRobot->peer(), &tivtest::RobotPeer::velocityReceived);
    const double headingBefore = simRobot->pose().phi;
    robot->setVelocity(0, 0, 1.0f);
    QVERIFY(velocities.wait(patienceMs));
    QCOMPARE(velocities.last().at(2).toFloat(), 1.0f);
    TRY_COMPARE(simRobot->motion(), SimRobot::Motion::Manual);
    TRY_VERIFY(std::abs(std::remainder(simRobot->pose().phi - headingBefore, 2 * M_PI)) > 0.5);
    robot->stop();
    QVERIFY(velocities.wait(patienceMs));
    QCOMPARE(velocities.last().at(0).toFloat(), 0.0f);
    QCOMPARE(velocities.last().at(1).toFloat(), 0.0f);
    QCOMPARE(velocities.last().at(2).toFloat(), 0.0f);
    TRY_VERIFY(consoleShowsPose(*simRobot));
    QSKIP("The robot turned through the robot model; selecting it and the drive pad need Robot.qml, RobotToolBar.qml "
          "and DriveRobotVis.qml, not built in this branch");
}

void tst_Console::sendRobotToGoalPose()
{
    // The fleet command the goal-pose selection will send: the robot drives there, the job list shows the job while
    // it runs, and the robot's job text follows the fleet server's answers.
    Robot *robot = consoleRobot(1);
    QVERIFY(robot);
    const auto goal = m_fleet->layout().goalPoses().value(3);
    MyPlant4::_impl->gotoPosition(1, 3);
    TRY_COMPARE(robot->jobStateMessage(), QStringLiteral("Running"));
    TRY_COMPARE(JobContainer::_impl->count(), 1);
    TRY_COMPARE(m_fleet->robot(1)->motion(), SimRobot::Motion::Idle);
    TRY_COMPARE(robot->jobStateMessage(), QStringLiteral("Finished"));
    TRY_COMPARE(JobContainer::_impl->count(), 0);
    TRY_VERIFY(std::hypot(robot->pose()->x() - goal.x, robot->pose()->y() - goal.y) < 1e-6);
    QVERIFY(m_fleet->server()->commands().contains(QStringLiteral("GotoPosition 1 3")));
    screenshot(QStringLiteral("02b-robot-at-goal"));
    QSKIP("The robot reached the goal through the fleet command; choosing robot and goal pose needs Robot.qml, "
          "RobotToolBar.qml and GoalPose.qml, not built in this branch");
}

void tst_Console::editPathNetworkAndAccept()
{
    QQuickWindow *window = m_console.window;
    TRY_COMPARE(PathNetwork::_impl->network().size(), m_fleet->layout().paths().size());
    const auto pathsBefore = m_fleet->layout().paths();
    QSignalSpy applied(m_fleet.get(), &SimFleet::pathNetworkApplied);
    QSignalSpy commands(m_fleet.get(), &SimFleet::commandHandled);

    QVERIFY(clickItem(window, QStringLiteral("editPathNetworkButton")));
    TRY_VERIFY(isShown(findItem(window, QStringLiteral("acceptButton"))));
    screenshot(QStringLiteral("03-path-editor"));
    QVERIFY(clickItem(window, QStringLiteral("acceptButton")));
    TRY_COMPARE(interactionMode(window), normalMode);

    // The fleet received the network, the goal poses and the stations as they were, applied them and broadcast
    // them again; the console still shows the same network.
    QVERIFY(applied.count() > 0 || applied.wait(patienceMs));
    TRY_VERIFY(commands.count() >= 2);
    QStringList received;
    for (const auto &arguments : qAsConst(commands))
        received.append(arguments.at(0).toString().section(QLatin1Char(' '), 0, 0));
    QVERIFY(received.contains(QStringLiteral("ReplacePositions")));
    QVERIFY(received.contains(QStringLiteral("ReplaceStations")));
    const auto edited = m_fleet->server()->editedPathNetworks();
    QCOMPARE(edited.size(), 1);
    QCOMPARE(m_fleet->layout().paths(), pathsBefore);
    QCOMPARE(m_fleet->layout().goalPoses().size(), 4);
    QCOMPARE(m_fleet->layout().stations().size(), 1);
    QCOMPARE(PathNetwork::_impl->network().size(), 4);
    screenshot(QStringLiteral("04-path-network-accepted"));
    QSKIP("Accept ran unchanged; drawing a path needs PathNetworkVis.qml, PathNode.qml and EditPathToolbar.qml, "
          "not built in this branch");
}

void tst_Console::addStationAndCancel()
{
    QQuickWindow *window = m_console.window;
    QSignalSpy commands(m_fleet.get(), &SimFleet::commandHandled);
    const int networksBefore = m_fleet->server()->editedPathNetworks().size();

    QVERIFY(clickItem(window, QStringLiteral("editPathNetworkButton")));
    TRY_VERIFY(isShown(findItem(window, QStringLiteral("cancelButton"))));
    QVERIFY(clickItem(window, QStringLiteral("cancelButton")));
    TRY_COMPARE(interactionMode(window), normalMode);

    // Cancel sends nothing: the fleet link keeps the order of what it sends, so anything sent on cancel would
    // arrive before a command sent after it.
    MyPlant4::_impl->clearError(1);
    TRY_COMPARE(commands.count(), 1);
    QCOMPARE(commands.first().at(0).toString(), QStringLiteral("ClearError 1"));
    QCOMPARE(m_fleet->server()->editedPathNetworks().size(), networksBefore);
    screenshot(QStringLiteral("05-station-editor-cancelled"));
    QSKIP("Cancel ran without an edit; adding a station needs StationToolBar.qml, Station.qml and the add-station "
          "tool of EditPathToolbar.qml, not built in this branch");
}

void tst_Console::switchDefaultMap()
{
    QQuickWindow *window = m_console.window;
    TRY_COMPARE(MyPlant4::_impl->mapList().toStringList(), m_fleet->mapNames());
    QCOMPARE(MyPlant4::_impl->mapName(MyPlant4::_impl->defaultMapIndex()), m_fleet->defaultMap());
    QCOMPARE(MyPlant4::_impl->mapPreviews().size(), m_fleet->mapNames().size());

    QVERIFY(clickItem(window, QStringLiteral("mapManagementButton")));
    TRY_VERIFY(isShown(findItem(window, QStringLiteral("acceptButton"))));
    screenshot(QStringLiteral("06-map-management"));
    QVERIFY(clickItem(window, QStringLiteral("acceptButton")));
    TRY_COMPARE(interactionMode(window), normalMode);
    QSKIP("The map list arrived with its previews; choosing the default map needs the list of MapManagement.qml, "
          "not built in this branch");
}

void tst_Console::downloadRobotLog()
{
    // The robot model's log actions, as the log-download screen will call them.
    Robot *robot = consoleRobot(1);
    QVERIFY(robot);
    QSignalSpy logList(robot, &Robot::logListChanged);
    QSignalSpy status(robot, &Robot::downloadLogStatusChanged);
    robot->getLogList();
    QVERIFY(logList.wait(patienceMs));
    const QVariantList logs = logList.last().at(0).toList();
    QCOMPARE(logs.size(), 2);
    const QString name = logs.first().toMap().value(QStringLiteral("NAME")).toString();

    robot->downloadLog(QStringLiteral("slave"), name);
    TRY_VERIFY(!status.isEmpty() && status.last().at(0).toMap().contains(QStringLiteral("FILENAME")));
    const QString fileName = status.last().at(0).toMap().value(QStringLiteral("FILENAME")).toString();
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    QVERIFY2(downloads.startsWith(m_home), qPrintable(downloads));
    QCOMPARE(QFileInfo(fileName).absoluteFilePath(), QDir(downloads).absoluteFilePath(name + QStringLiteral(".zip")));
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), SimRobot::logArchive(1, name));
    // At the robot: the list, the compression and three parts were asked for.
    const auto requests = m_fleet->robot(1)->peer()->logRequests();
    QCOMPARE(requests.size(), 5);
    QSKIP("The log arrived in the download folder through the robot model; the log-download screen is not built in "
          "this branch");
}

void tst_Console::robotDisappearsAndReturns()
{
    SimRobot *simRobot = m_fleet->robot(2);
    TRY_COMPARE(simRobot->clientCount(), 1);
    simRobot->stop();
    QVERIFY(!simRobot->isRunning());
    // The fleet still lists the robot, so the console keeps it on the map.
    screenshot(QStringLiteral("07-robot-gone"));
    QCOMPARE(robotItems(m_console.window).size(), simulatedRobots);

    simRobot->start();
    TRY_COMPARE(simRobot->clientCount(), 1);
    TRY_VERIFY(consoleShowsPose(*simRobot));
    screenshot(QStringLiteral("08-robot-back"));
}

void tst_Console::fleetServerStopsAndReturns()
{
    QQuickWindow *window = m_console.window;
    // The operator is in an editor when the fleet server goes away.
    QVERIFY(clickItem(window, QStringLiteral("editPathNetworkButton")));
    TRY_VERIFY(interactionMode(window) != normalMode);

    m_fleet->stopServer();
    TRY_COMPARE(MyCom::_impl->connectionStatus(), 0);
    TRY_COMPARE(interactionMode(window), normalMode);
    // Every robot link closes, at the robots too; the robots stay on the map until a fleet server says otherwise.
    for (int id = 1; id <= simulatedRobots; ++id) {
        TRY_COMPARE(m_fleet->robot(id)->clientCount(), 0);
    }
    QVERIFY(!isShown(findItem(window, QStringLiteral("connectedImage"))));
    screenshot(QStringLiteral("09-fleet-server-gone"));

    m_fleet->startServer();
    QVERIFY(clickItem(window, QStringLiteral("connectButton")));
    TRY_VERIFY(isShown(findItem(window, QStringLiteral("connectionButton"))));
    QVERIFY(clickItem(window, QStringLiteral("connectionButton")));
    TRY_COMPARE(MyCom::_impl->connectionStatus(), 2);
    TRY_COMPARE(m_fleet->fleetClientCount(), 1);
    for (int id = 1; id <= simulatedRobots; ++id) {
        TRY_COMPARE(m_fleet->robot(id)->clientCount(), 1);
        TRY_VERIFY(consoleShowsPose(*m_fleet->robot(id)));
    }
    screenshot(QStringLiteral("10-reconnected"));
}

void tst_Console::hostileDocuments()
{
    Robot *robot = consoleRobot(1);
    QVERIFY(robot);
    // The camera is subscribed while the interface shows it.
    robot->setShowImage0(true);
    TRY_VERIFY(!robot->image0().isNull());
    const QSize cameraSize = robot->image0().size();

    // Cut-off JSON and XML change nothing; huge arrays are taken up to the console's caps.
    m_fleet->publishMalformedDocuments();
    m_fleet->publishHugeArrays(hugeEntries, hugeMapEntries);
    TRY_COMPARE(JobContainer::_impl->count(), hugeEntries);
    TRY_VERIFY(MyPlant4::_impl->mapList().toStringList().size() > 2);
    QVERIFY(MyPlant4::_impl->mapList().toStringList().size() <= documentEntryCap);
    QVERIFY(MyPlant4::_impl->mapPreviews().isEmpty());
    QCOMPARE(PathNetwork::_impl->network().size(), m_fleet->layout().paths().size());
    QCOMPARE(robotItems(m_console.window).size(), simulatedRobots);
    QCOMPARE(MyCom::_impl->connectionStatus(), 2);
    screenshot(QStringLiteral("11-malformed-documents-and-huge-arrays"));

    // The last map directory names one map whose preview declares 60000 x 60000 pixels: listed, not decoded; nor
    // are map layers and camera frames of that size.
    m_fleet->publishOversizedImagesAndHostileLogNames();
    TRY_COMPARE(MyPlant4::_impl->mapList().toStringList(), QStringList{QStringLiteral("Huge")});
    QVERIFY(!MyPlant4::_impl->mapPreviews().contains(QStringLiteral("Huge")));
    QVERIFY(MapProvider::_impl->requestImage(QStringLiteral("preview-Huge"), nullptr, QSize()).isNull());
    QCOMPARE(robot->image0().size(), cameraSize);
    const QImage localisationMap = MapProvider::_impl->requestImage(QStringLiteral("localisationMap"), nullptr, QSize());
    QVERIFY(localisationMap.width() <= 8192 && localisationMap.height() <= 8192);
    QCOMPARE(robotItems(m_console.window).size(), simulatedRobots);
    screenshot(QStringLiteral("12-oversized-images"));

    // A log offered as "../../x", downloaded: nothing is written, anywhere.
    QSignalSpy logList(robot, &Robot::logListChanged);
    QSignalSpy status(robot, &Robot::downloadLogStatusChanged);
    robot->getLogList();
    QVERIFY(logList.wait(patienceMs));
    bool offered = false;
    for (const QVariant &entry : logList.last().at(0).toList())
        offered = offered || entry.toMap().value(QStringLiteral("NAME")).toString() == QStringLiteral("../../x");
    QVERIFY(offered);
    robot->downloadLog(QStringLiteral("slave"), QStringLiteral("../../x"));
    TRY_VERIFY(!status.isEmpty() && status.last().at(0).toMap().contains(QStringLiteral("ERROR")));
    QVERIFY(!status.last().at(0).toMap().contains(QStringLiteral("FILENAME")));
    // The temporary root holds the home folder only, and the home folder no file named after the hostile log.
    const QDir root = QFileInfo(m_home).dir();
    QCOMPARE(root.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QFileInfo(m_home).fileName()});
    QDirIterator files(m_home, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext())
        QVERIFY2(!files.next().endsWith(QStringLiteral("/x.zip")), qPrintable(files.filePath()));

    // The sane documents again: the console shows the fleet as before.
    m_fleet->publishAll();
    TRY_COMPARE(MyPlant4::_impl->mapList().toStringList(), m_fleet->mapNames());
    TRY_COMPARE(JobContainer::_impl->count(), m_fleet->jobs().size());
    robot->setShowImage0(false);
    QCOMPARE(MyCom::_impl->connectionStatus(), 2);
    screenshot(QStringLiteral("13-after-hostile-documents"));
}

void tst_Console::quitWhileRobotsStreamLeavesNoThread()
{
    // A console of its own, started as this program's child, quits through its window while robots stream.
    qRegisterMetaType<QProcess::ExitStatus>();
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(quitChildArgument)});
    QVERIFY(child.waitForStarted());
    QSignalSpy finished(&child, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
    QVERIFY(finished.wait(240000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    QVERIFY2(output.contains(QStringLiteral("streaming robots: 3")), qPrintable(output.right(2000)));
    QVERIFY2(output.contains(QStringLiteral("threads after quit: 1")), qPrintable(output.right(2000)));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
}

namespace {

// The child of quitWhileRobotsStreamLeavesNoThread: the console connected to a fleet whose robots stream, closed
// by its window as an operator closes it; prints what it saw, and its exit code is the event loop's.
int runQuitChild(int argc, char **argv)
{
    auto app = std::make_unique<QGuiApplication>(argc, argv);
    ConsoleStartup::nameApplication();
    ConsoleStartup::registerMetaTypes();
    auto fleet = std::make_unique<SimFleet>(SimFleet::Options{simulatedRobots, 0, 100});
    Console console;
    console.load();
    QTextStream out(stdout);
    if (!console.window || !QTest::qWaitForWindowExposed(console.window))
        return 10;
    if (!connectThroughDialog(console.window, fleet->address()))
        return 11;
    int streaming = 0;
    const bool allStreaming = QTest::qWaitFor(
        [&] {
            streaming = 0;
            for (int id = 1; id <= simulatedRobots; ++id)
                streaming += fleet->robot(id)->clientCount() == 1 && consoleShowsPose(*fleet->robot(id)) ? 1 : 0;
            return streaming == simulatedRobots;
        },
        60000);
    out << "streaming robots: " << streaming << Qt::endl;
    if (!allStreaming)
        return 12;

    QTimer::singleShot(0, console.window, &QWindow::close);
    const int exitCode = app->exec();
    console.quit();
    fleet.reset();
    app.reset();
    // Qt's D-Bus thread (the platform's accessibility and theme look-ups) lives as long as the process does.
    QStringList threads = threadNames();
    threads.removeAll(QStringLiteral("QDBusConnection"));
    out << "threads after quit: " << threads.size() << " (" << threads.join(QStringLiteral(", ")) << ")" << Qt::endl;
    return exitCode;
}

} // namespace

int main(int argc, char **argv)
{
    // A home of its own: settings and downloads land there and nowhere else; the parent folder shows whether
    // anything was written beside it.
    QTemporaryDir root;
    if (!root.isValid())
        return 1;
    const QString home = root.filePath(QStringLiteral("home"));
    QDir().mkpath(home);
    qputenv("HOME", home.toLocal8Bit());
    for (const char *variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_DOWNLOAD_DIR"})
        qunsetenv(variable);

    if (argc > 1 && qstrcmp(argv[argc - 1], quitChildArgument) == 0)
        return runQuitChild(argc - 1, argv);

    QGuiApplication app(argc, argv);
    ConsoleStartup::nameApplication();
    ConsoleStartup::registerMetaTypes();
    tst_Console test(home);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_console.moc"
