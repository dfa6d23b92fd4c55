// The Robot model on its own: change rules of its properties, state texts, the person and cost-map rules,
// as the robot link's queued signals and the fleet-server link call them.

#include "apptest_support.h"

#include "Person.h"

#include <QSignalSpy>
#include <QtTest>

#include <cfloat>
#include <cmath>

// QtTest runs init() and cleanup() around every test function and every data row, so each one
// starts from a fresh Robot and no property value carries over. That is what lets the tests rely
// on starting values, such as a cost map radius of 2.0.
class tst_RobotModel : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void stateText_data();
    void stateText();
    void batteryVoltageChangesBeyondEpsilon();
    void jobTextsNotifyOnEveryWrite();
    void flagsNotifyOnlyOnChange();
    void costMapRadiusNaNIsAlwaysAChange();
    void addressReadsNaWhileEmpty();
    void writingThePoseNotifiesOnce();
    void persons_data();
    void persons();
    void personsAreDeletedWithTheNextDocument();
    void costMapParameters();
    void emptyPlan();
    void removedOnDestruction();

private:
    std::unique_ptr<apptest::RobotSide> m_app;
    // Handed to m_app->robots in init() and not deleted here. It is of no use after cleanup()
    // until the next init() sets it again.
    Robot* m_robot = nullptr;
};

void tst_RobotModel::init()
{
    m_app.reset(new apptest::RobotSide);
    m_robot = new Robot(1);
    // The id 1 given above is the key under which costMap(1) and removeRobot(1) find this robot
    // later.
    m_app->robots.addRobot(m_robot);
}

void tst_RobotModel::cleanup()
{
    m_app.reset();
}

// The state is a set of bits and the text lists their names from the lowest bit up, joined by a
// bar. 33 is 32 + 1, so it reads "Idle|Error"; 511 is the sum of the nine bits 1 to 256 and gives
// nine names. 512 is the tenth bit, which has no name and adds nothing.
void tst_RobotModel::stateText_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("text");
    QTest::newRow("init") << 0 << "";
    QTest::newRow("idle and busy") << 3 << "Idle|Busy";
    QTest::newRow("idle and error") << 33 << "Idle|Error";
    QTest::newRow("every bit") << 511
                               << "Idle|Busy|FreeNavigation|PathNavigation|SafetyFieldEntered|Error|Docking|Undocking|OutOfService";
    QTest::newRow("unknown bit") << 512 << "";
}

void tst_RobotModel::stateText()
{
    QFETCH(int, state);
    QFETCH(QString, text);
    QCOMPARE(smartRobotStateToString(Robot::SmartRobotState(state)), text);
}

// The voltage starts at 0, and a difference of exactly FLT_EPSILON, about 1.2e-7, still counts as
// no change. Only the step to 24 is announced. 24 is exact as a float, so it compares equal to the
// double.
void tst_RobotModel::batteryVoltageChangesBeyondEpsilon()
{
    QSignalSpy changed(m_robot, &Robot::batteryVoltageChanged);
    m_robot->setPowerManagementReadings(0.0f, 1, false, 0, "Pb", false, 0);
    QCOMPARE(changed.count(), 0);
    m_robot->setPowerManagementReadings(float(FLT_EPSILON), 1, false, 0, "Pb", false, 0);
    QCOMPARE(changed.count(), 0);
    m_robot->setPowerManagementReadings(24.0f, 1, false, 0, "Pb", false, 0);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(m_robot->batteryVoltage(), 24.0);
}

// Unlike the flags below, the texts are announced on each write: "blocked" twice gives two
// signals, and an empty text gives one as well.
void tst_RobotModel::jobTextsNotifyOnEveryWrite()
{
    QSignalSpy error(m_robot, &Robot::jobErrorMessageChanged);
    QSignalSpy state(m_robot, &Robot::jobStateMessageChanged);
    m_robot->setJobErrorMessage("blocked");
    m_robot->setJobErrorMessage("blocked");
    m_robot->setJobStateMessage("");
    QCOMPARE(error.count(), 2);
    QCOMPARE(state.count(), 1);
}

void tst_RobotModel::flagsNotifyOnlyOnChange()
{
    QSignalSpy ui(m_robot, &Robot::hasUIElementChanged);
    QSignalSpy state(m_robot, &Robot::smartRobotStateChanged);
    QSignalSpy lamp(m_robot, &Robot::redLampChanged);
    m_robot->setHasUIElement(false);
    m_robot->setSmartRobotState(Robot::SmartRobotState_Busy);
    m_robot->setRedLamp(false);
    // No signal so far means that a new robot already has no UI element, is Busy and has its red
    // lamp off. The sum is 0 only if all three counts are.
    QCOMPARE(ui.count() + state.count() + lamp.count(), 0);
    m_robot->setHasUIElement(true);
    m_robot->setSmartRobotState(Robot::SmartRobotState_Error);
    m_robot->setRedLamp(true);
    QCOMPARE(ui.count(), 1);
    // The signal carries the new state as its first argument; Error is the bit 32.
    QCOMPARE(state.first().first().toInt(), 32);
    QCOMPARE(lamp.count(), 1);
}

// NaN is unequal even to itself, so an unequal comparison sees a change each time it is written.
// Writing 2.0, the starting value, stays silent.
void tst_RobotModel::costMapRadiusNaNIsAlwaysAChange()
{
    QSignalSpy changed(m_robot, &Robot::costMapRadiusChanged);
    m_robot->setCostMapRadius(2.0);
    QCOMPARE(changed.count(), 0);
    m_robot->setCostMapRadius(std::nan(""));
    m_robot->setCostMapRadius(std::nan(""));
    QCOMPARE(changed.count(), 2);
}

void tst_RobotModel::addressReadsNaWhileEmpty()
{
    QSignalSpy changed(m_robot, &Robot::addressChanged);
    QCOMPARE(m_robot->address(), QStringLiteral("na"));
    m_robot->setAddress(QString());
    // Writing an empty address is no change, so "na" is what the getter puts in place of an empty
    // address and not the stored value.
    QCOMPARE(changed.count(), 0);
}

// The pose is written through the property system, with the variant holding a pointer to the local
// object. Setting three coordinates gives one signal, and the same 1, 2, 90 through setApi2Pose()
// gives none.
void tst_RobotModel::writingThePoseNotifiesOnce()
{
    QSignalSpy changed(m_robot, &Robot::poseChanged);
    Pose pose(1, 2, 90, nullptr);
    m_robot->setProperty("pose", QVariant::fromValue(&pose));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(m_robot->pose()->x(), 1.0);
    QCOMPARE(m_robot->pose()->phi(), 90.0);
    m_robot->setApi2Pose(1, 2, 90, 0, 0, 0, 7);
    QCOMPARE(changed.count(), 1);
}

void tst_RobotModel::persons_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("count");
    QTest::newRow("defaults") << QByteArray(R"({"persons":[{"x":1.5,"y":2}]})") << 1;
    QTest::newRow("no persons") << QByteArray("{}") << 0;
    QTest::newRow("unparsable") << QByteArray("{ persons") << 0;
}

void tst_RobotModel::persons()
{
    QFETCH(QByteArray, json);
    QFETCH(int, count);
    // Two persons are put in first, so that a count of 0 or 1 proves the old list was replaced.
    // Even a document that cannot be parsed clears it, with one signal.
    m_robot->setSmartPersonTrackerData(R"({"persons":[{"id":1},{"id":2}]})", {});
    QSignalSpy changed(m_robot, &Robot::smartPersonTrackerDataChanged);
    m_robot->setSmartPersonTrackerData(json, {});
    QCOMPARE(changed.count(), 1);
    const QVariantList persons = m_robot->smartPersonTrackerData();
    QCOMPARE(persons.size(), count);
    if (count == 1) {
        const auto* person = persons.first().value<Person*>();
        QCOMPARE(person->id(), 0);
        QVERIFY(!person->selected());
        QCOMPARE(person->x(), 1.5);
        QCOMPARE(person->y(), 2.0);
        QCOMPARE(person->phi(), 0.0);
    }
}

void tst_RobotModel::personsAreDeletedWithTheNextDocument()
{
    m_robot->setSmartPersonTrackerData(R"({"persons":[{"id":1}]})", {});
    // The spy is read without running the event loop, so the deletion must happen inside the next
    // setSmartPersonTrackerData(). Person pointers taken from the list are invalid after that
    // call.
    QSignalSpy destroyed(m_robot->smartPersonTrackerData().first().value<Person*>(), &QObject::destroyed);
    m_robot->setSmartPersonTrackerData(R"({"persons":[]})", {});
    QCOMPARE(destroyed.count(), 1);
}

void tst_RobotModel::costMapParameters()
{
    QSignalSpy changed(m_robot, &Robot::costMapChanged);
    QImage image(3, 3, QImage::Format_ARGB32);
    m_robot->setCostMap(image, {{"offsetx", 1.5}, {"offsety", -2.0}});
    QCOMPARE(changed.count(), 1);
    // Only two offsets are given, so the third argument of the signal falls back to 0.0.
    QCOMPARE(changed.first(), (QList<QVariant>{1.5, -2.0, 0.0}));
    QCOMPARE(m_app->robots.costMap(1).size(), QSize(3, 3));
}

void tst_RobotModel::emptyPlan()
{
    QVERIFY(m_robot->navigationPlan().isEmpty());
    QSignalSpy changed(m_robot, &Robot::navigationPlanChanged);
    m_robot->setNavigationPlan(NavigationPlan{NavigationPlanPoint(1, 2, 0.25)});
    QCOMPARE(changed.count(), 1);
    QCOMPARE(m_robot->navigationPlan().first().toMap().value("cost").toDouble(), 0.25);
}

void tst_RobotModel::removedOnDestruction()
{
    // The spy keeps its own record, so the count can be read after the robot has left the
    // container.
    QSignalSpy removed(m_robot, &Robot::removed);
    m_app->robots.removeRobot(1);
    QCOMPARE(removed.count(), 1);
}

QTEST_MAIN(tst_RobotModel)
#include "tst_robotmodel.moc"
