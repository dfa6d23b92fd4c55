// The whole console against a simulated fleet, the way an operator uses it: main.qml from the resources with the
// real singletons, set up by the console's own start-up steps, driven by mouse and key input on its window.
// Each flow checks what the simulated fleet received and what the console shows, and leaves a screenshot of each
// step in the build tree.
#include "ConsoleStartup.h"
#include "GoalPoseContainer.h"
#include "JobContainer.h"
#include "MapProvider.h"
#include "MyCom.h"
#include "MyPlant4.h"
#include "Path.h"
#include "PathNetwork.h"
#include "PathNode.h"
#include "PathStatusLayer.h"
#include "Pose.h"
#include "Robot.h"
#include "RobotContainer.h"
#include "SimFleet.h"
#include "tivtest_layoutdocuments.h"
#include "Station.h"
#include "StationsContainer.h"
#include "tivtest_qmlwarnings.h"

#include <tiv_korvella_api2_functions.h>

#include <QColor>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFont>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineF>
#include <QPointer>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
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
const int goalPoseSelectionMode = 1;
const int driveRobotMode = 3;
const int editPathNetworkMode = 5;
const int mapManagementMode = 10;
const int addPathSubMode = 2;
const int addStationSubMode = 4;
const double sceneScale = 100;
// The hall (paths from -4 to 4 m across and -3 to 3 m up) fits into this window beside the toolbars once the map's
// origin is dragged to `hallCentre`.
const QSize windowSize(1100, 850);
const QPoint hallCentre(600, 370);

// The distance within which the console's pose counts as the fleet's: the robots drive on at half a metre a
// second while the pose travels.
const double poseTolerance = 0.6;
// How long a flow waits for the console and the fleet before it fails: an upper bound on a loaded machine, not a
// speed requirement.
const int patienceMs = 30000;
// Hostile arrays: a job list and goal poses as long as the console takes them, and a map directory beyond that cap.
const int documentEntryCap = 10000;
const int hugeEntries = documentEntryCap;
const int hugeMapEntries = 30000;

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
        engine = ConsoleStartup::loadMainWindow();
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

// The items named `name` under `root` in the scene, in tree order: the scene, not the object tree, holds what
// repeaters and views create.
QList<QQuickItem *> itemsNamed(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> found;
    if (!root)
        return found;
    for (QQuickItem *child : root->childItems()) {
        if (child->objectName() == name)
            found.append(child);
        found.append(itemsNamed(child, name));
    }
    return found;
}

QQuickItem *findIn(QQuickItem *root, const QString &name)
{
    const QList<QQuickItem *> found = itemsNamed(root, name);
    return found.isEmpty() ? nullptr : found.first();
}

QQuickItem *findItem(QQuickWindow *window, const QString &name)
{
    return window ? findIn(window->contentItem(), name) : nullptr;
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

// Presses at `from`, moves there to `to` in small steps as a finger does, and leaves the button held.
void pressAndMove(QQuickWindow *window, QPoint from, QPoint to)
{
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
    const int steps = 10;
    for (int step = 1; step <= steps; ++step)
        QTest::mouseMove(window, from + (to - from) * step / steps);
}

void drag(QQuickWindow *window, QPoint from, QPoint to)
{
    pressAndMove(window, from, to);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, to);
}

bool clickOn(QQuickWindow *window, QQuickItem *item)
{
    if (!isShown(item))
        return false;
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centreOf(item));
    return true;
}

// Clicks the item `name` inside the item `parentName`, for names that several toolbars use.
bool clickChild(QQuickWindow *window, const QString &parentName, const QString &name)
{
    QQuickItem *parent = findItem(window, parentName);
    return clickOn(window, findIn(parent, name));
}

// The window point where the map view shows the map point (x, y), in metres.
QPoint windowPointOf(QQuickWindow *window, double x, double y)
{
    QQuickItem *scene = findItem(window, QStringLiteral("mapScene"));
    return scene->mapToScene(QPointF(sceneScale * x, -sceneScale * y)).toPoint();
}

// The shown map item `name` whose model object, held in `modelProperty`, has the id `id`.
QQuickItem *modelItem(QQuickWindow *window, const QString &name, const char *modelProperty, int id)
{
    for (QQuickItem *item : itemsNamed(window->contentItem(), name)) {
        auto *model = item->property(modelProperty).value<QObject *>();
        if (model && model->property("id").toInt() == id && item->isVisible())
            return item;
    }
    return nullptr;
}

QQuickItem *robotItem(QQuickWindow *window, int id)
{
    return modelItem(window, QStringLiteral("robot"), "robotData", id);
}

// Clicks a robot where the map shows it: the robot's position is its item's origin.
bool clickRobot(QQuickWindow *window, int id)
{
    QQuickItem *item = robotItem(window, id);
    if (!item)
        return false;
    QQuickItem *pointer = findIn(item, QStringLiteral("robotPointer"));
    return pointer && pointer->isEnabled() && clickOn(window, pointer);
}

int currentRobotId(QQuickWindow *window)
{
    auto *item = window->property("currentRobotItem").value<QQuickItem *>();
    auto *robot = item ? item->property("robotData").value<QObject *>() : nullptr;
    return robot ? robot->property("id").toInt() : -1;
}

QString textOf(QQuickItem *item)
{
    return item ? item->property("text").toString() : QString();
}

// The line item of the path network that joins nodes at these two map points (metres), in either direction.
QQuickItem *lineBetween(QQuickWindow *window, QPointF a, QPointF b)
{
    const double tolerance = 0.02;
    const auto near = [&](QObject *node, QPointF point) {
        const QPointF position = node ? node->property("position").toPointF() : QPointF(1e9, 1e9);
        return std::hypot(position.x() - point.x(), position.y() - point.y()) < tolerance;
    };
    for (QQuickItem *line : itemsNamed(window->contentItem(), QStringLiteral("line"))) {
        auto *n0 = line->property("n0").value<QObject *>();
        auto *n1 = line->property("n1").value<QObject *>();
        if ((near(n0, a) && near(n1, b)) || (near(n0, b) && near(n1, a)))
            return line;
    }
    return nullptr;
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
    for (QQuickItem *item : itemsNamed(window->contentItem(), QStringLiteral("robot"))) {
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
    void settingsPopover();
    void robotListOfAHundred();
    void robotDisappearsAndReturns();
    void fleetServerStopsAndReturns();
    void hostileDocuments();
    void hostileLayoutDocuments();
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
    tivtest::failOnQmlWarningMessages();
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
    // The operator widens the window, so that the whole hall fits beside the toolbars.
    m_console.window->resize(windowSize);
    TRY_COMPARE(m_console.window->size(), windowSize);
    // Until a fleet server sends a map, the map view asks for no map image.
    QQuickItem *mapImage = findItem(m_console.window, QStringLiteral("mapImage"));
    QVERIFY(mapImage);
    QVERIFY(mapImage->property("source").toUrl().isEmpty());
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
    // The operator drags the hall into view: the map follows the pointer, from a spot where nothing lies.
    const QPoint pressPoint(480, 400);
    drag(window, pressPoint, hallCentre + pressPoint);
    QQuickItem *mapView = window->property("mapItem").value<QQuickItem *>();
    QVERIFY(mapView);
    QCOMPARE(mapView->property("xtrans").toInt(), hallCentre.x());
    QCOMPARE(mapView->property("ytrans").toInt(), hallCentre.y());
    QCOMPARE(windowPointOf(window, 0, 0), hallCentre);
    for (int id = 1; id <= simulatedRobots; ++id)
        QVERIFY(window->contentItem()->contains(robotItem(window, id)->mapToScene(QPointF(0, 0))));
    screenshot(QStringLiteral("02-robots-on-map"));
}

void tst_Console::selectRobotAndDriveByHand()
{
    QQuickWindow *window = m_console.window;
    SimRobot *simRobot = m_fleet->robot(2);
    QSignalSpy velocities(simRobot->peer(), &tivtest::RobotPeer::velocityReceived);

    // A click on the robot selects it and opens its toolbar.
    QVERIFY(clickRobot(window, 2));
    TRY_COMPARE(currentRobotId(window), 2);
    TRY_VERIFY(isShown(findItem(window, QStringLiteral("robotToolBar"))));
    QCOMPARE(textOf(findItem(window, QStringLiteral("robotName"))), QStringLiteral("Robot 2"));
    screenshot(QStringLiteral("02c-robot-selected"));

    // The drive button opens the driving pad; a drag to the left in its main area turns the robot
    // counter-clockwise on the spot: 300 pixels less the 60-pixel dead zone, of an area 800 wide, at 1 rad/s.
    QVERIFY(clickItem(window, QStringLiteral("driveButton")));
    TRY_COMPARE(interactionMode(window), driveRobotMode);
    QQuickItem *driveArea = findItem(window, QStringLiteral("driveArea"));
    TRY_VERIFY(isShown(driveArea));
    QCOMPARE(driveArea->width(), 800.0);
    const float expectedOmega = 2.0f * (300 - 60) / 800;
    const double headingBefore = simRobot->pose().phi;
    const QPoint start = centreOf(driveArea) + QPoint(150, 50);
    velocities.clear();
    pressAndMove(window, start, start - QPoint(300, 0));
    TRY_VERIFY(!velocities.isEmpty() && qFuzzyCompare(velocities.last().at(2).toFloat(), expectedOmega));
    QCOMPARE(velocities.last().at(0).toFloat(), 0.0f);
    QCOMPARE(velocities.last().at(1).toFloat(), 0.0f);
    TRY_COMPARE(simRobot->motion(), SimRobot::Motion::Manual);
    TRY_VERIFY(std::abs(std::remainder(simRobot->pose().phi - headingBefore, 2 * M_PI)) > 0.5);
    screenshot(QStringLiteral("02d-driving-by-hand"));

    // Lifting the finger stops the robot: zeros reach it and it stands where the console shows it.
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, start - QPoint(300, 0));
    TRY_VERIFY(!velocities.isEmpty() && velocities.last().at(2).toFloat() == 0.0f);
    QCOMPARE(velocities.last().at(0).toFloat(), 0.0f);
    QCOMPARE(velocities.last().at(1).toFloat(), 0.0f);
    const double headingStopped = simRobot->pose().phi;
    TRY_VERIFY(consoleShowsPose(*simRobot));
    QVERIFY(std::abs(std::remainder(simRobot->pose().phi - headingStopped, 2 * M_PI)) < 0.1);

    // The drive button again leaves the pad; the robot stays selected.
    QVERIFY(clickItem(window, QStringLiteral("driveButton")));
    TRY_COMPARE(interactionMode(window), normalMode);
    QVERIFY(!isShown(findItem(window, QStringLiteral("driveRobotVis"))));
    QCOMPARE(currentRobotId(window), 2);
}

void tst_Console::sendRobotToGoalPose()
{
    QQuickWindow *window = m_console.window;
    Robot *robot = consoleRobot(1);
    QVERIFY(robot);
    const auto goal = m_fleet->layout().goalPoses().value(3);
    QSignalSpy commands(m_fleet.get(), &SimFleet::commandHandled);

    // Select robot 1, start choosing its target, pick goal pose 3 and accept.
    QVERIFY(clickRobot(window, 1));
    TRY_COMPARE(currentRobotId(window), 1);
    QVERIFY(clickItem(window, QStringLiteral("goToPoseButton")));
    TRY_COMPARE(interactionMode(window), goalPoseSelectionMode);
    TRY_VERIFY(isShown(findItem(window, QStringLiteral("acceptButton"))));
    QVERIFY(!isShown(findItem(window, QStringLiteral("cancelButton"))));
    QQuickItem *goalItem = modelItem(window, QStringLiteral("goalPose"), "goalPose", 3);
    QVERIFY(goalItem);
    QCOMPARE(centreOf(goalItem), windowPointOf(window, goal.x, goal.y));
    QVERIFY(clickOn(window, goalItem));
    TRY_COMPARE(window->property("currentGoalPoseItem").value<QQuickItem *>(), goalItem);
    QVERIFY(isShown(findIn(goalItem, QStringLiteral("selectionMark"))));
    screenshot(QStringLiteral("02e-goal-pose-chosen"));
    QVERIFY(clickItem(window, QStringLiteral("acceptButton")));
    TRY_COMPARE(interactionMode(window), normalMode);

    // At the fleet: the go-to command for the pair; the robot drives there while the job list shows the job, and
    // the robot's job text follows the fleet server's answers.
    TRY_VERIFY(!commands.isEmpty());
    QCOMPARE(commands.first().at(0).toString(), QStringLiteral("GotoPosition 1 3"));
    TRY_COMPARE(robot->jobStateMessage(), QStringLiteral("Running"));
    TRY_COMPARE(JobContainer::_impl->count(), 1);
    TRY_COMPARE(m_fleet->robot(1)->motion(), SimRobot::Motion::Idle);
    TRY_COMPARE(robot->jobStateMessage(), QStringLiteral("Finished"));
    TRY_COMPARE(JobContainer::_impl->count(), 0);
    TRY_VERIFY(std::hypot(robot->pose()->x() - goal.x, robot->pose()->y() - goal.y) < 1e-6);
    TRY_COMPARE(robotItem(window, 1)->mapToScene(QPointF(0, 0)).toPoint(), windowPointOf(window, goal.x, goal.y));
    screenshot(QStringLiteral("02f-robot-at-goal"));
}

void tst_Console::editPathNetworkAndAccept()
{
    QQuickWindow *window = m_console.window;
    TRY_COMPARE(PathNetwork::_impl->network().size(), m_fleet->layout().paths().size());
    const auto pathsBefore = m_fleet->layout().paths();
    QSignalSpy applied(m_fleet.get(), &SimFleet::pathNetworkApplied);
    QSignalSpy commands(m_fleet.get(), &SimFleet::commandHandled);

    // A new path across the hall's middle: two clicks in the add-path tool, then its finish button.
    const QPointF from(-2, 0);
    const QPointF to(2, 0);
    QVERIFY(clickItem(window, QStringLiteral("editPathNetworkButton")));
    TRY_COMPARE(interactionMode(window), editPathNetworkMode);
    QVERIFY(clickChild(window, QStringLiteral("editPathToolbar"), QStringLiteral("addPathButton")));
    TRY_COMPARE(window->property("userInteractionSubMode").toInt(), addPathSubMode);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, windowPointOf(window, from.x(), from.y()));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, windowPointOf(window, to.x(), to.y()));
    TRY_COMPARE(PathNetwork::_impl->newPathCount(), 2);
    TRY_VERIFY(isShown(lineBetween(window, from, to)));
    screenshot(QStringLiteral("03-path-drawn"));
    QVERIFY(clickItem(window, QStringLiteral("finishButton")));
    TRY_COMPARE(PathNetwork::_impl->network().size(), pathsBefore.size() + 1);
    QVERIFY(clickItem(window, QStringLiteral("acceptButton")));
    TRY_COMPARE(interactionMode(window), normalMode);

    // The fleet received the network with the new path, and the goal poses and stations as they were; it applied
    // them and broadcast them again, and the console shows the fleet's network.
    QVERIFY(applied.count() > 0 || applied.wait(patienceMs));
    TRY_VERIFY(commands.count() >= 2);
    QStringList received;
    for (const auto &arguments : qAsConst(commands))
        received.append(arguments.at(0).toString().section(QLatin1Char(' '), 0, 0));
    QVERIFY(received.contains(QStringLiteral("ReplacePositions")));
    QVERIFY(received.contains(QStringLiteral("ReplaceStations")));
    QCOMPARE(m_fleet->server()->editedPathNetworks().size(), 1);
    const auto pathsAfter = m_fleet->layout().paths();
    QCOMPARE(pathsAfter.size(), pathsBefore.size() + 1);
    QCOMPARE(pathsAfter.mid(0, pathsBefore.size()), pathsBefore);
    const QVector<QPointF> added = pathsAfter.last();
    QCOMPARE(added.size(), 2);
    QVERIFY2(QLineF(added.first(), from).length() < 0.02, qPrintable(QString::number(added.first().x())));
    QVERIFY2(QLineF(added.last(), to).length() < 0.02, qPrintable(QString::number(added.last().x())));
    QCOMPARE(m_fleet->layout().goalPoses().size(), 4);
    QCOMPARE(m_fleet->layout().stations().size(), 1);
    TRY_COMPARE(PathNetwork::_impl->network().size(), pathsAfter.size());
    TRY_VERIFY(isShown(lineBetween(window, added.first(), added.last())));
    screenshot(QStringLiteral("04-path-network-accepted"));
}

void tst_Console::addStationAndCancel()
{
    QQuickWindow *window = m_console.window;
    QSignalSpy commands(m_fleet.get(), &SimFleet::commandHandled);
    const int networksBefore = m_fleet->server()->editedPathNetworks().size();
    QCOMPARE(StationsContainer::_impl->count(), 1);

    // A station placed with the add-station tool, then selected with the pointer: its toolbar shows it.
    QVERIFY(clickItem(window, QStringLiteral("editPathNetworkButton")));
    TRY_COMPARE(interactionMode(window), editPathNetworkMode);
    QVERIFY(clickChild(window, QStringLiteral("editPathToolbar"), QStringLiteral("addStationButton")));
    TRY_COMPARE(window->property("userInteractionSubMode").toInt(), addStationSubMode);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, windowPointOf(window, -2, -1.5));
    TRY_COMPARE(StationsContainer::_impl->count(), 2);
    const int newId = 2;
    Station *station = StationsContainer::_impl->findStation(newId);
    QVERIFY(station);
    QVERIFY(std::hypot(station->pose()->x() + 2, station->pose()->y() + 1.5) < 0.02);
    TRY_VERIFY(modelItem(window, QStringLiteral("station"), "station", newId));
    QVERIFY(clickChild(window, QStringLiteral("editPathToolbar"), QStringLiteral("pointerButton")));
    QVERIFY(clickOn(window, modelItem(window, QStringLiteral("station"), "station", newId)));
    TRY_VERIFY(isShown(findItem(window, QStringLiteral("stationToolBar"))));
    QQuickItem *title = findIn(findItem(window, QStringLiteral("stationToolBar")), QStringLiteral("title"));
    QCOMPARE(textOf(title), QStringLiteral("Station 2"));
    screenshot(QStringLiteral("05-station-added"));

    // Cancel drops the station; the fleet's one station stays on the map.
    QVERIFY(clickItem(window, QStringLiteral("cancelButton")));
    TRY_COMPARE(interactionMode(window), normalMode);
    QCOMPARE(StationsContainer::_impl->count(), 1);
    TRY_VERIFY(!modelItem(window, QStringLiteral("station"), "station", newId));
    QVERIFY(modelItem(window, QStringLiteral("station"), "station", 1));

    // Cancel sends nothing: the fleet link keeps the order of what it sends, so anything sent on cancel would
    // arrive before a command sent after it.
    MyPlant4::_impl->clearError(1);
    TRY_COMPARE(commands.count(), 1);
    QCOMPARE(commands.first().at(0).toString(), QStringLiteral("ClearError 1"));
    QCOMPARE(m_fleet->server()->editedPathNetworks().size(), networksBefore);
    QCOMPARE(m_fleet->layout().stations().size(), 1);
    screenshot(QStringLiteral("05b-station-editor-cancelled"));
}

void tst_Console::switchDefaultMap()
{
    QQuickWindow *window = m_console.window;
    TRY_COMPARE(MyPlant4::_impl->mapList().toStringList(), m_fleet->mapNames());
    QCOMPARE(m_fleet->mapNames(), (QStringList{QStringLiteral("Hall"), QStringLiteral("Hall_2")}));
    QCOMPARE(MyPlant4::_impl->mapName(MyPlant4::_impl->defaultMapIndex()), QStringLiteral("Hall"));
    QSignalSpy requests(m_fleet->server(), &tivtest::FleetServerPeer::mapDirectoryRequestReceived);

    QVERIFY(clickItem(window, QStringLiteral("mapManagementButton")));
    TRY_COMPARE(interactionMode(window), mapManagementMode);
    QQuickItem *mapList = findItem(window, QStringLiteral("mapList"));
    TRY_VERIFY(isShown(mapList));
    // Both maps with their previews; the default map is current, so it can be neither set nor deleted.
    const auto entryNamed = [&](const QString &name) -> QQuickItem * {
        for (QQuickItem *entry : itemsNamed(mapList, QStringLiteral("mapEntry"))) {
            if (entry->isVisible() && textOf(findIn(entry, QStringLiteral("mapName"))) == name)
                return entry;
        }
        return nullptr;
    };
    TRY_VERIFY(entryNamed(QStringLiteral("Hall")) && entryNamed(QStringLiteral("Hall_2")));
    for (const QString &name : m_fleet->mapNames()) {
        QQuickItem *preview = findIn(entryNamed(name), QStringLiteral("preview"));
        TRY_COMPARE(preview->property("status").toInt(), 1); // Image.Ready
    }
    QVERIFY(!findItem(window, QStringLiteral("setDefaultButton"))->isEnabled());
    screenshot(QStringLiteral("06-map-management"));

    // Choose Hall_2 and confirm: the fleet gets the request and makes it the default map.
    QVERIFY(clickOn(window, entryNamed(QStringLiteral("Hall_2"))));
    TRY_VERIFY(findItem(window, QStringLiteral("setDefaultButton"))->isEnabled());
    QVERIFY(clickItem(window, QStringLiteral("setDefaultButton")));
    TRY_VERIFY(isShown(findItem(window, QStringLiteral("acceptImage"))));
    screenshot(QStringLiteral("06b-confirm-default-map"));
    QVERIFY(clickItem(window, QStringLiteral("acceptImage")));
    QVERIFY(requests.count() > 0 || requests.wait(patienceMs));
    QCOMPARE(QJsonDocument::fromJson(requests.first().at(0).toByteArray()),
             QJsonDocument::fromJson(R"({"command": "SetDefaultMap", "mapname": "Hall_2"})"));
    QCOMPARE(m_fleet->defaultMap(), QStringLiteral("Hall_2"));

    // The fleet's new map directory: the console shows Hall_2 as the default map, bold and red.
    TRY_COMPARE(MyPlant4::_impl->defaultMapIndex(), 1);
    TRY_VERIFY(entryNamed(QStringLiteral("Hall_2")) && entryNamed(QStringLiteral("Hall_2"))->property("isDefault").toBool());
    QQuickItem *name = findIn(entryNamed(QStringLiteral("Hall_2")), QStringLiteral("mapName"));
    QCOMPARE(name->property("color").value<QColor>(), QColor(Qt::red));
    QVERIFY(name->property("font").value<QFont>().bold());
    QVERIFY(!entryNamed(QStringLiteral("Hall"))->property("isDefault").toBool());
    TRY_VERIFY(!findItem(window, QStringLiteral("setDefaultButton"))->isEnabled());
    screenshot(QStringLiteral("06c-default-map-switched"));

    QVERIFY(clickItem(window, QStringLiteral("acceptButton")));
    TRY_COMPARE(interactionMode(window), normalMode);
    QVERIFY(!isShown(mapList));
}

void tst_Console::downloadRobotLog()
{
    QQuickWindow *window = m_console.window;
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    QVERIFY2(downloads.startsWith(m_home), qPrintable(downloads));

    // The robot list, robot 1's entry, its lamp: the log manager opens and lists the robot's logs.
    QVERIFY(clickItem(window, QStringLiteral("robotListButton")));
    QQuickItem *robotList = findItem(window, QStringLiteral("robotListView"));
    TRY_VERIFY(isShown(robotList));
    QQuickItem *lamp = nullptr;
    TRY_VERIFY([&] {
        for (QQuickItem *entry : itemsNamed(robotList, QStringLiteral("robotEntry"))) {
            if (textOf(findIn(entry, QStringLiteral("title"))) == QStringLiteral("ID: 1"))
                lamp = findIn(entry, QStringLiteral("lamp"));
        }
        return isShown(lamp);
    }());
    QVERIFY(clickOn(window, lamp));
    QPointer<QQuickItem> logManager = findItem(window, QStringLiteral("logManager"));
    TRY_VERIFY(isShown(logManager));
    const auto logEntries = [&] {
        QList<QQuickItem *> entries;
        for (QQuickItem *entry : itemsNamed(logManager, QStringLiteral("logEntry"))) {
            if (entry->isVisible())
                entries.append(entry);
        }
        return entries;
    };
    TRY_COMPARE(logEntries().size(), 2);
    screenshot(QStringLiteral("06d-log-manager"));

    // Download the first log: the panel reports where it was saved, and the file holds the robot's archive.
    QQuickItem *first = logEntries().first();
    const QString shownName = textOf(findIn(first, QStringLiteral("logName")));
    const QString name = shownName.section(QLatin1Char(' '), 0, 0).remove(QLatin1Char('*'));
    QVERIFY2(!name.isEmpty(), qPrintable(shownName));
    QVERIFY(clickOn(window, findIn(first, QStringLiteral("downloadButton"))));
    QQuickItem *progressText = findIn(logManager, QStringLiteral("progressText"));
    TRY_COMPARE(textOf(progressText), QStringLiteral("Log downloaded to"));
    QQuickItem *showButton = findIn(logManager, QStringLiteral("showButton"));
    TRY_VERIFY(isShown(showButton));
    const QString fileName = textOf(showButton);
    QCOMPARE(QFileInfo(fileName).absoluteFilePath(), QDir(downloads).absoluteFilePath(name + QStringLiteral(".zip")));
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), SimRobot::logArchive(1, name));
    // At the robot: the list, the compression of that log and its three parts were asked for.
    const auto requests = m_fleet->robot(1)->peer()->logRequests();
    QCOMPARE(requests.size(), 5);
    QCOMPARE(QJsonDocument::fromJson(requests.at(1).json).object().value(QStringLiteral("NAME")).toString(), name);
    screenshot(QStringLiteral("06e-log-downloaded"));

    // Done closes the log manager; the list button hides the list again.
    QVERIFY(clickOn(window, findIn(logManager, QStringLiteral("doneButton"))));
    TRY_VERIFY(logManager.isNull());
    QVERIFY(clickItem(window, QStringLiteral("robotListButton")));
    TRY_VERIFY(!isShown(robotList));
}

void tst_Console::settingsPopover()
{
    QQuickWindow *window = m_console.window;
    QVERIFY(clickItem(window, QStringLiteral("settingsButton")));
    QQuickItem *dialog = findItem(window, QStringLiteral("settingsDialog"));
    TRY_VERIFY(isShown(dialog));
    // Every label inside the popover, whole.
    for (const QString &box : {QStringLiteral("animationsEnabled"), QStringLiteral("rotateMap")}) {
        auto *label = findItem(window, box)->property("contentItem").value<QQuickItem *>();
        QVERIFY2(!label->property("truncated").toBool(), qPrintable(box));
        const QRectF text = label->mapRectToScene(QRectF(label->property("leftPadding").toReal(), 0,
                                                         label->property("contentWidth").toReal(),
                                                         label->property("contentHeight").toReal()));
        QVERIFY2(dialog->mapRectToScene(dialog->boundingRect()).contains(text), qPrintable(box));
    }
    screenshot(QStringLiteral("06f-settings-popover"));
    QVERIFY(clickItem(window, QStringLiteral("settingsButton")));
    TRY_VERIFY(!isShown(dialog));
}

void tst_Console::robotListOfAHundred()
{
    QQuickWindow *window = m_console.window;
    // The fleet's three robots and 97 more that no robot answers for. The simulated fleet sends its own table again
    // within a second: the list is shown while the console holds the larger one.
    QJsonArray table;
    for (int id = 1; id <= 100; ++id) {
        const QString address = id <= simulatedRobots ? m_fleet->robot(id)->address() : QStringLiteral("127.0.0.1:9");
        table.append(QJsonObject{{QStringLiteral("id"), id},
                                 {QStringLiteral("state"), QStringLiteral("idle")},
                                 {QStringLiteral("fleet-type"), QStringLiteral("slave")},
                                 {QStringLiteral("timeliness"), QStringLiteral("intime")},
                                 {QStringLiteral("ipaddress"), address}});
    }
    const QByteArray json = QJsonDocument(QJsonObject{{QStringLiteral("DATA"), table}}).toJson(QJsonDocument::Compact);
    QVERIFY(clickItem(window, QStringLiteral("robotListButton")));
    QQuickItem *robotList = findItem(window, QStringLiteral("robotListView"));
    TRY_VERIFY(isShown(robotList));
    const auto lastTitle = [&]() -> QQuickItem * {
        for (QQuickItem *entry : itemsNamed(robotList, QStringLiteral("robotEntry"))) {
            QQuickItem *title = findIn(entry, QStringLiteral("title"));
            if (entry->isVisible() && textOf(title) == QStringLiteral("ID: 100"))
                return title;
        }
        return nullptr;
    };
    bool shown = false;
    for (int attempt = 0; attempt < 5 && !shown; ++attempt) {
        QVERIFY(m_fleet->server()->publishDocument(tivtest::FleetServerPeer::Document::RobotTable, json));
        TRY_COMPARE(RobotContainer::_impl->count(), 100);
        QMetaObject::invokeMethod(robotList, "positionViewAtEnd");
        QQuickItem *title = nullptr;
        TRY_VERIFY((title = lastTitle()) || RobotContainer::_impl->count() != 100);
        if (!title)
            continue;
        // "ID: 100" whole, ending before the lamp beside it.
        QVERIFY(!title->property("truncated").toBool());
        QVERIFY(title->property("contentWidth").toReal() <= title->width());
        screenshot(QStringLiteral("06g-robot-list-of-100"));
        shown = RobotContainer::_impl->count() == 100;
    }
    QVERIFY(shown);
    // The fleet's own table returns, with its three robots.
    TRY_COMPARE(RobotContainer::_impl->count(), simulatedRobots);
    QVERIFY(clickItem(window, QStringLiteral("robotListButton")));
    TRY_VERIFY(!isShown(robotList));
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
    TRY_COMPARE(GoalPoseContainer::_impl->count(), hugeEntries);
    TRY_COMPARE(itemsNamed(m_console.window->contentItem(), QStringLiteral("goalPose")).size(), hugeEntries);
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
    // Nothing to show is served as one transparent pixel.
    const QImage hugePreview = MapProvider::_impl->requestImage(QStringLiteral("preview-Huge"), nullptr, QSize());
    QCOMPARE(hugePreview.size(), QSize(1, 1));
    QCOMPARE(qAlpha(hugePreview.pixel(0, 0)), 0);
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

    // A network with a node out of any hall and numbers that are none: the console draws on and answers.
    QVERIFY(m_fleet->server()->publishDocument(
        tivtest::FleetServerPeer::Document::PathNetwork,
        "<root><paths><path id=\"1\" direction=\"1\" width=\"1\"><nodes><node><x>0</x><y>0</y></node>"
        "<node><x>1e300</x><y>0</y></node></nodes></path><path id=\"2\" direction=\"2\" width=\"inf\"><nodes>"
        "<node><x>inf</x><y>-inf</y></node><node><x>nan</x><y>1</y></node></nodes></path></paths><areas/></root>"));
    TRY_COMPARE(PathNetwork::_impl->network().size(), 2);
    for (const Path *path : PathNetwork::_impl->paths()) {
        for (const PathNode *node : path->nodeList())
            QVERIFY(std::isfinite(node->position().x()) && std::isfinite(node->position().y()));
    }
    QSignalSpy frames(m_console.window, &QQuickWindow::frameSwapped);
    m_console.window->update();
    QVERIFY(frames.wait(patienceMs));
    QCOMPARE(MyCom::_impl->connectionStatus(), 2);

    // The sane documents again: the console shows the fleet as before.
    m_fleet->publishAll();
    TRY_COMPARE(MyPlant4::_impl->mapList().toStringList(), m_fleet->mapNames());
    TRY_COMPARE(JobContainer::_impl->count(), m_fleet->jobs().size());
    robot->setShowImage0(false);
    QCOMPARE(MyCom::_impl->connectionStatus(), 2);
    screenshot(QStringLiteral("13-after-hostile-documents"));
}

// Layout documents at the size of ten large halls, one after the other, the network again with one node moved,
// then each again with every position changed: the console takes them all, shows them, and still answers.
void tst_Console::hostileLayoutDocuments()
{
    namespace documents = tivtest::layoutdocuments;
    using Document = tivtest::FleetServerPeer::Document;
    tivtest::FleetServerPeer &server = *m_fleet->server();
    const int entries = 10000;
    const int paths = 12000;
    // Tens of thousands of items on a virtual display without graphics hardware: a bound, not a speed requirement.
    const int layoutPatienceMs = 900000;
    for (const double shift : {0.0, 0.25}) {
        QVERIFY(server.publishDocument(Document::PathNetwork, documents::network(paths, shift)));
        QVERIFY(server.publishDocument(Document::GoalPoses, documents::goalPoses(entries, shift)));
        QVERIFY(server.publishDocument(Document::Stations, documents::stations(entries, shift)));
        QVERIFY(documents::publishDrawings(server, documents::drawings(entries, shift)));
        QVERIFY(server.publishDocument(Document::PathLayout, documents::pathStatus(entries, shift)));
        if (shift == 0.0)
            QVERIFY(server.publishDocument(Document::PathNetwork, documents::network(paths, shift, true)));
    }

    // Every goal pose and station shows, at the place of the last document.
    QQuickItem *goalPoses = findItem(m_console.window, QStringLiteral("goalPoses"));
    QVERIFY(goalPoses);
    const QPointF lastPlace = documents::gridPosition(entries - 1, 0.25) * sceneScale;
    QTRY_VERIFY_WITH_TIMEOUT(!goalPoses->childItems().isEmpty() && [&] {
        int shown = 0;
        bool lastMoved = false;
        for (QQuickItem *item : goalPoses->childItems()) {
            if (item->objectName() != QStringLiteral("goalPose"))
                continue;
            ++shown;
            const QPointF centre = item->position() + QPointF(item->width() / 2, item->height() / 2);
            lastMoved = lastMoved || QLineF(centre, QPointF(lastPlace.x(), -lastPlace.y())).length() < 1;
        }
        return shown == entries && lastMoved;
    }(), layoutPatienceMs);
    QTRY_COMPARE_WITH_TIMEOUT(itemsNamed(m_console.window->contentItem(), QStringLiteral("station")).size(), entries,
                              layoutPatienceMs);
    auto *pathStatusLayer =
        qobject_cast<PathStatusLayer *>(findItem(m_console.window, QStringLiteral("pathStatusVis")));
    QVERIFY(pathStatusLayer);
    QTRY_COMPARE_WITH_TIMEOUT(pathStatusLayer->shownPointCount(), entries, layoutPatienceMs);
    screenshot(QStringLiteral("14-layout-documents-at-ten-halls"));

    // Alive: it draws, keeps its robots and its fleet link, and an operator's accept reaches the fleet server.
    QSignalSpy frames(m_console.window, &QQuickWindow::frameSwapped);
    m_console.window->update();
    QVERIFY(frames.wait(patienceMs));
    QCOMPARE(robotItems(m_console.window).size(), simulatedRobots);
    QCOMPARE(MyCom::_impl->connectionStatus(), 2);
    QSignalSpy commands(&server, &tivtest::FleetServerPeer::commandReceived);
    StationsContainer::_impl->acceptChanges();
    QVERIFY(commands.wait(patienceMs));
    const QString replaced = commands.last().at(0).toString();
    QVERIFY(replaced.startsWith(QStringLiteral("ReplaceStations Station 1 ")));
    QCOMPARE(replaced.count(QStringLiteral(" Station ")), entries);

    // The hall as before.
    QVERIFY(documents::publishDrawings(server, "{}"));
    QVERIFY(server.publishDocument(Document::PathLayout, "{\"DATA\": []}"));
    m_fleet->publishAll();
    TRY_COMPARE(GoalPoseContainer::_impl->count(), m_fleet->layout().goalPoses().size());
    // The simulated fleet's path layout follows the empty one: a point per node of its paths.
    int simulatedPoints = 0;
    for (const QVector<QPointF> &path : m_fleet->layout().paths())
        simulatedPoints += path.size();
    QTRY_COMPARE_WITH_TIMEOUT(pathStatusLayer->shownPointCount(), simulatedPoints, layoutPatienceMs);
    TRY_COMPARE(PathNetwork::_impl->network().size(), m_fleet->layout().paths().size());
}

void tst_Console::quitWhileRobotsStreamLeavesNoThread()
{
    // A console of its own, started as this program's child, quits through its window while robots stream.
    qRegisterMetaType<QProcess::ExitStatus>();
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Watched before it starts: a child that ends early is still seen ending.
    QSignalSpy finished(&child, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(quitChildArgument)});
    QVERIFY(child.waitForStarted());
    // Well inside the test function's own time-out, so that a console that does not quit is reported with what
    // it printed instead of ending the whole test program.
    const bool ended = finished.count() == 1 || finished.wait(200000);
    if (!ended)
        child.kill();
    const QString output = QString::fromLocal8Bit(child.readAll());
    // A failure message holds about a thousand characters: the child's last lines, or the line that counts.
    const QString tail = output.right(800);
    QVERIFY2(ended, qPrintable(QStringLiteral("the console has not quit; it printed: ") + tail));
    QVERIFY2(output.contains(QStringLiteral("streaming robots: 3")), qPrintable(tail));
    QVERIFY2(child.exitStatus() == QProcess::NormalExit, qPrintable(tail));
    const int counted = output.indexOf(QStringLiteral("threads after quit: "));
    QVERIFY2(counted >= 0, qPrintable(tail));
    const QString threadsLine = output.mid(counted).section(QLatin1Char('\n'), 0, 0);
    QVERIFY2(threadsLine.startsWith(QStringLiteral("threads after quit: 1 ")), qPrintable(threadsLine));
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
    // A thread that was waited for leaves the system a moment later: its thread-local data is destroyed after
    // the wait returns. No signal tells when, so the count is read until it drops to one, for ten seconds at most.
    QStringList threads;
    const QDeadlineTimer deadline(10000);
    for (;;) {
        threads = threadNames();
        threads.removeAll(QStringLiteral("QDBusConnection"));
        if (threads.size() <= 1 || deadline.hasExpired())
            break;
        QThread::msleep(10);
    }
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
