// A robot of the fleet table against a robot peer over 127.0.0.1: what the robot publishes reaches the
// Robot model in the console's units, and the operator's commands arrive at the robot.

#include "apptest_images.h"
#include "apptest_support.h"

#include "DebugObject.h"
#include "LineDebugObject.h"
#include "Person.h"

#include <QImage>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>

using apptest::jsonTopic;

namespace {

// What a robot link always reads: pose, battery, lamps, and the JSON streams: corridor 1, persons 2, log
// answers 4, plan 32, drawings 34, cost map 36.
QStringList linkTopics()
{
    // Shared by connectedRobot() and the subscription test. scan0 and image0 are left out because
    // they are subscribed on demand.
    return {QStringLiteral("pose"), QStringLiteral("battery"), QStringLiteral("set_digital_output_array"),
            QStringLiteral("smartdockingvis"), jsonTopic(1), jsonTopic(2), jsonTopic(4), jsonTopic(32), jsonTopic(34),
            jsonTopic(36)};
}

} // namespace

// Each test gets its own log, peer and robot side from init(), so subscriptions and drawings do
// not carry over between tests.
class tst_Robot : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void subscribesTheLinksTopics();
    void scanAndCameraSubscribedOnlyWhileShown();
    void poseArrivesInDegrees();
    void batteryVoltage();
    void lampsFromDigitalOutputs();
    void scanPoints();
    void cameraFrameDecoded();
    void corruptCameraFrameEmitsNothing();
    void persons();
    void navigationPlan();
    void corridorLineAndCarrotPoint();
    void customDrawingsFiledUnderRobot();
    void velocityStopAndPowerOffArrive();

private:
    Robot* connectedRobot();

    std::unique_ptr<apptest::MessageLog> m_log;
    std::unique_ptr<tivtest::RobotPeer> m_peer;
    std::unique_ptr<apptest::Subscriptions> m_subscriptions;
    std::unique_ptr<apptest::RobotSide> m_app;
};

void tst_Robot::init()
{
    m_log.reset(new apptest::MessageLog);
    m_peer.reset(new tivtest::RobotPeer);
    // Watches the peer from before any robot connects, so no subscription is missed.
    m_subscriptions.reset(new apptest::Subscriptions(*m_peer));
    m_app.reset(new apptest::RobotSide);
}

void tst_Robot::cleanup()
{
    // The robot side goes first so that it does not outlive what it was connected to. The peer may
    // already be gone after customDrawingsFiledUnderRobot, and resetting an empty pointer does
    // nothing.
    m_app.reset();
    m_subscriptions.reset();
    m_peer.reset();
    m_log.reset();
}

// Adds robot 7 and returns once its link topics are subscribed. The wait sits in a lambda because
// QTRY_VERIFY2 contains a plain return, which a function returning a pointer cannot hold. A topic
// that never appears therefore marks the test failed, but the loop goes on and the robot is still
// returned.
Robot* tst_Robot::connectedRobot()
{
    Robot* robot = m_app->addConnectedRobot(7, m_peer->address());
    // The readers subscribe in no fixed order: a value published before its topic is subscribed is lost.
    for (const QString& topic : linkTopics())
        [&] { QTRY_VERIFY2(m_subscriptions->has(topic), qPrintable(topic)); }();
    return robot;
}

void tst_Robot::subscribesTheLinksTopics()
{
    // Does not use connectedRobot(), so that a missing topic ends this test at once.
    m_app->addConnectedRobot(7, m_peer->address());
    for (const QString& topic : linkTopics())
        QTRY_VERIFY2(m_subscriptions->has(topic), qPrintable(topic));
    // Checked after every link topic has arrived, so an absent scan or camera topic is not just a
    // link that is still starting.
    QVERIFY(!m_subscriptions->has(QStringLiteral("scan0")));
    QVERIFY(!m_subscriptions->has(QStringLiteral("image0")));
}

void tst_Robot::scanAndCameraSubscribedOnlyWhileShown()
{
    Robot* robot = connectedRobot();
    QSignalSpy scanSwitched(robot, &Robot::scanEnabledChanged);
    QSignalSpy cameraSwitched(robot, &Robot::showImage0Changed);

    robot->setScanEnabled(true);
    robot->setShowImage0(true);
    // Setting the same value again must not signal a change, which is why one camera signal is
    // expected below.
    robot->setShowImage0(true);
    QTRY_VERIFY(m_subscriptions->has(QStringLiteral("scan0")));
    QTRY_VERIFY(m_subscriptions->has(QStringLiteral("image0")));
    QCOMPARE(cameraSwitched.count(), 1);
    QCOMPARE(cameraSwitched.first().first().toBool(), true);
    QVERIFY(robot->scanEnabled());

    robot->setScanEnabled(false);
    robot->setShowImage0(false);
    // Unsubscribing reaches the peer asynchronously, so the topic's disappearance has to be
    // awaited.
    QTRY_VERIFY(!m_subscriptions->has(QStringLiteral("scan0")));
    QTRY_VERIFY(!m_subscriptions->has(QStringLiteral("image0")));
    // One signal for switching on and one for switching off.
    QCOMPARE(scanSwitched.count(), 2);
    QCOMPARE(scanSwitched.last().first().toBool(), false);
}

void tst_Robot::poseArrivesInDegrees()
{
    Robot* robot = connectedRobot();
    QSignalSpy poseChanged(robot, &Robot::poseChanged);
    // The third value is the heading in radians: pi / 2 must come out as 90 degrees, while x and y
    // pass through unchanged.
    QVERIFY(m_peer->publishPose(1.5, -2.25, 1.5707963267948966, 0.1, 0.1, 0.1, 3));
    QTRY_VERIFY(poseChanged.count() > 0);
    QCOMPARE(robot->pose()->x(), 1.5);
    QCOMPARE(robot->pose()->y(), -2.25);
    // QCOMPARE compares doubles with a small relative tolerance, so rounding in the conversion
    // does not fail the test.
    QCOMPARE(robot->pose()->phi(), 90.0);
}

void tst_Robot::batteryVoltage()
{
    Robot* robot = connectedRobot();
    QSignalSpy voltageChanged(robot, &Robot::batteryVoltageChanged);
    // 24.5 has an exact float representation, so widening it to double cannot change the expected
    // value.
    QVERIFY(m_peer->publishBattery(24.5f, 1.0f));
    QTRY_COMPARE(voltageChanged.count(), 1);
    QCOMPARE(voltageChanged.first().first().toDouble(), 24.5);
    QCOMPARE(robot->batteryVoltage(), 24.5);
}

void tst_Robot::lampsFromDigitalOutputs()
{
    Robot* robot = connectedRobot();
    QSignalSpy red(robot, &Robot::redLampChanged);
    QSignalSpy green(robot, &Robot::greenLampChanged);
    // Outputs 2 and 4 are on, which must light red and green and leave yellow dark.
    QVERIFY(m_peer->publishDigitalOutputs({false, false, true, false, true, false, false, false}));
    // Only green is awaited; red is then expected to have signalled already, so this relies on red
    // being emitted no later than green.
    QTRY_COMPARE(green.count(), 1);
    QCOMPARE(red.count(), 1);
    QVERIFY(robot->redLamp());
    QVERIFY(!robot->yellowLamp());
    QVERIFY(robot->greenLamp());
}

void tst_Robot::scanPoints()
{
    Robot* robot = connectedRobot();
    robot->setScanEnabled(true);
    // The scan is read only while enabled, and one published before the subscription would be
    // lost.
    QTRY_VERIFY(m_subscriptions->has(QStringLiteral("scan0")));
    QSignalSpy scanned(robot, &Robot::scanPointsChanged);
    // With range_max 4: 3.95 lies at the scanner's reach and is dropped, 3.9 stays, infinity is dropped, a NaN
    // stays; intensities only exist for the first two indices.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Index i lies at i * 90 degrees: index 1 points along y and index 4 is back on the x axis.
    const QVariantMap parameters{{QStringLiteral("angle_min"), 0.0},
                                 {QStringLiteral("angle_increment"), M_PI / 2},
                                 {QStringLiteral("range_max"), 4.0}};
    QVERIFY(m_peer->publishScan(0, {3.95f, 3.9f, inf, nan, 1.0f}, {10.0f, 20.0f}, parameters));
    QTRY_VERIFY(scanned.count() > 0);
    // The signal carries the points first and the intensities second.
    const QVariantList points = scanned.last().at(0).toList();
    const QVariantList intensities = scanned.last().at(1).toList();
    // Indices 1, 3 and 4 remain, in their original order.
    QCOMPARE(points.size(), 3);
    const QPointF first = points.at(0).toPointF();
    // Index 1 at 90 degrees with range 3.9 gives (0, 3.9); x is only near zero because of
    // rounding, hence a tolerance.
    QVERIFY(qAbs(first.x()) < 1e-6);
    QVERIFY(qAbs(first.y() - 3.9) < 1e-6);
    // The NaN range travels on as a NaN point, so users of the points must expect one.
    QVERIFY(std::isnan(points.at(1).toPointF().x()));
    const QPointF last = points.at(2).toPointF();
    // Index 4 lies at a full turn; the angle is computed in single precision.
    QVERIFY(qAbs(last.x() - 1.0) < 1e-5);
    QVERIFY(qAbs(last.y()) < 1e-5);
    // Index 0 loses its intensity together with its range, index 1 keeps 20, and indices 3 and 4
    // never had one. The list can thus be shorter than the points, and the two must not be assumed
    // to have equal length.
    QCOMPARE(intensities.size(), 1);
    QCOMPARE(intensities.first().toFloat(), 20.0f);
}

// Uses a format without alpha, since JPEG cannot store transparency.
static QByteArray jpeg(const QSize& size, QColor colour)
{
    return apptest::encoded(apptest::filled(size, colour, QImage::Format_RGB32), "JPG");
}

void tst_Robot::cameraFrameDecoded()
{
    Robot* robot = connectedRobot();
    robot->setShowImage0(true);
    // The camera topic is subscribed on demand, so a frame sent before this point would not
    // arrive.
    QTRY_VERIFY(m_subscriptions->has(QStringLiteral("image0")));
    QSignalSpy imageChanged(robot, &Robot::image0Changed);
    const QByteArray frame = jpeg(QSize(64, 48), Qt::red);
    QVERIFY(m_peer->publishImage(0, frame, 64, 48, 64 * 3, QStringLiteral("jpg")));
    QTRY_VERIFY(imageChanged.count() > 0);
    QCOMPARE(robot->image0().size(), QSize(64, 48));
    // JPEG is lossy, so a pure red pixel is tested against a threshold and not for exactly 255.
    QVERIFY(qRed(robot->image0().pixel(10, 10)) > 200);
}

void tst_Robot::corruptCameraFrameEmitsNothing()
{
    Robot* robot = connectedRobot();
    robot->setShowImage0(true);
    QTRY_VERIFY(m_subscriptions->has(QStringLiteral("image0")));
    QSignalSpy imageChanged(robot, &Robot::image0Changed);
    const QByteArray corrupt = QByteArray("\xFF\xD8\xFF\xE0 not a picture", 20);
    QVERIFY(m_peer->publishImage(0, corrupt, 64, 48, 64 * 3, QStringLiteral("jpg")));
    // A failed decode gives no signal, so the debug line is the sign that the frame was handled
    // and the checks below mean something.
    QTRY_VERIFY(m_log->count(QStringLiteral("Error decoding image - w:")) > 0);
    // The debug line is written in the pump; the robot's queued slot would run in the next loop turn.
    QCoreApplication::processEvents();
    QCOMPARE(imageChanged.count(), 0);
    QVERIFY(robot->image0().isNull());
}

void tst_Robot::persons()
{
    Robot* robot = connectedRobot();
    QSignalSpy personsChanged(robot, &Robot::smartPersonTrackerDataChanged);
    // The second person leaves out id and followed, to pin down the defaults: id 0 and not
    // selected.
    QVERIFY(m_peer->publishJsonWithData(
        2, R"({"persons":[{"id":4,"followed":true,"x":1.5,"y":2},{"x":-1,"y":0.5}]})"));
    QTRY_VERIFY(personsChanged.count() > 0);
    const QVariantList persons = robot->smartPersonTrackerData();
    QCOMPARE(persons.size(), 2);
    const auto* followed = persons.at(0).value<Person*>();
    QCOMPARE(followed->id(), 4);
    QVERIFY(followed->selected());
    QCOMPARE(followed->x(), 1.5);
    QCOMPARE(followed->y(), 2.0);
    const auto* other = persons.at(1).value<Person*>();
    QCOMPARE(other->id(), 0);
    QVERIFY(!other->selected());
    QCOMPARE(other->x(), -1.0);
}

void tst_Robot::navigationPlan()
{
    Robot* robot = connectedRobot();
    QSignalSpy planChanged(robot, &Robot::navigationPlanChanged);
    QVERIFY(m_peer->publishJsonWithData(32, R"({"DATA":[{"x":1,"y":2,"c":0.5},{"x":3,"y":4}]})"));
    QTRY_VERIFY(planChanged.count() > 0);
    const QVariantList plan = robot->navigationPlan();
    QCOMPARE(plan.size(), 2);
    // The plan's "c" becomes "cost", and whole numbers arrive as doubles.
    QCOMPARE(plan.at(0).toMap(), (QVariantMap{{"x", 1.0}, {"y", 2.0}, {"cost", 0.5}}));
    // A point without "c" stays in the plan with cost 0.
    QCOMPARE(plan.at(1).toMap(), (QVariantMap{{"x", 3.0}, {"y", 4.0}, {"cost", 0.0}}));
}

void tst_Robot::corridorLineAndCarrotPoint()
{
    Robot* robot = connectedRobot();
    QSignalSpy added(&m_app->drawings, &DebugObjects::objectAdded);
    QSignalSpy carrot(robot, &Robot::carrotPointChanged);
    QVERIFY(m_peer->publishJsonWithData(
        1, R"({"carrotpoint":{"x":1,"y":2},"corridorLine":{"x0":0.5,"y0":1,"x1":2,"y1":3}})"));
    // The line is filed under the robot's id and a fixed key, so both signal arguments are
    // checked.
    QTRY_COMPARE(added.count(), 1);
    QCOMPARE(added.first().at(0).toInt(), 7);
    QCOMPARE(added.first().at(1).toString(), QStringLiteral("corridorLine"));
    // getObject() hands out the base type in a QVariant; the cast gives null if the drawing is not
    // a line, which the next check catches.
    const auto* line = qobject_cast<LineDebugObject*>(
        m_app->drawings.getObject(7, QStringLiteral("corridorLine")).value<DebugObject*>());
    QVERIFY(line);
    QCOMPARE(line->x0(), 0.5);
    QCOMPARE(line->y1(), 3.0);
    // Colour and width are not in the message: the console supplies them.
    QCOMPARE(line->color(), QStringLiteral("green"));
    QCOMPARE(line->width(), 0.2);
    // Awaited separately, so the test does not depend on whether the line or the carrot point is
    // updated first.
    QTRY_COMPARE(robot->carrotPoint().toPointF(), QPointF(1, 2));

    // Without a corridor line the line goes, and the carrot point falls back to the origin.
    QSignalSpy removed(line, &DebugObject::removed);
    QVERIFY(m_peer->publishJsonWithData(1, "{}"));
    // Past this signal the line is not read again, since it has been withdrawn from the drawings.
    QTRY_COMPARE(removed.count(), 1);
    QTRY_COMPARE(robot->carrotPoint().toPointF(), QPointF(0, 0));
}

void tst_Robot::customDrawingsFiledUnderRobot()
{
    connectedRobot();
    QSignalSpy added(&m_app->drawings, &DebugObjects::objectAdded);
    QVERIFY(m_peer->publishJsonWithData(34, R"({"circles":[{"key":"c","x":1,"y":2,"radius":0.5}]})"));
    QTRY_COMPARE(added.count(), 1);
    // The key "c" comes from the robot's message, but the id is that of its connection, since the
    // message names no robot.
    QCOMPARE(added.first().at(0).toInt(), 7);
    QVERIFY(m_app->drawings.getObject(7, QStringLiteral("c")).value<DebugObject*>());

    // The robot's drawings go when its connection closes.
    auto* circle = m_app->drawings.getObject(7, QStringLiteral("c")).value<DebugObject*>();
    // Has to be connected before the peer is destroyed, or the removal could go unseen.
    QSignalSpy removed(circle, &DebugObject::removed);
    // Destroying the peer closes the connection from the robot's end, with no call on the console
    // side.
    m_peer.reset();
    QTRY_COMPARE(removed.count(), 1);
}

void tst_Robot::velocityStopAndPowerOffArrive()
{
    Robot* robot = connectedRobot();
    QSignalSpy velocity(m_peer.get(), &tivtest::RobotPeer::velocityReceived);
    QSignalSpy powerOff(m_peer.get(), &tivtest::RobotPeer::powerOffRequested);
    // The drive topic keeps the latest value per channel: each command is awaited before the next.
    robot->setVelocity(0.5f, -0.25f, 0.125f);
    QTRY_COMPARE(velocity.count(), 1);
    robot->stop();
    QTRY_COMPARE(velocity.count(), 2);
    robot->poweroff();
    QTRY_COMPARE(powerOff.count(), 1);
    // The three values are exact in binary floating point, so they pass through the transport
    // without rounding.
    const QList<tivtest::RobotPeer::Velocity> received = m_peer->velocities();
    QCOMPARE(received.at(0).vx, 0.5f);
    QCOMPARE(received.at(0).vy, -0.25f);
    QCOMPARE(received.at(0).omega, 0.125f);
    // stop() reaches the robot as an ordinary velocity message with all three components at zero.
    QCOMPARE(received.at(1).vx, 0.0f);
    QCOMPARE(received.at(1).vy, 0.0f);
    QCOMPARE(received.at(1).omega, 0.0f);
}

QTEST_MAIN(tst_Robot)
#include "tst_robot.moc"
