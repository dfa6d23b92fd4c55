/*
 * Checks which topic requests reach the robot when readers are added to and removed from a
 * connection's worker, and in which order. Every test gets its own peer, connection and TopicWatch
 * from init, and cleanup drops them again. The watch's list grows through a test, so each
 * comparison names all changes so far, with "+" for on and "-" for off. Requests are carried out
 * asynchronously, hence the polling comparisons, while the handover between two camera or scanner
 * readers is checked directly after the add call.
 */
#include "api2test_support.h"

#include "tiv_korvella_api2_Pose.h"
#include "tivtest_robotpeer.h"

#include <QtTest>

#include <memory>

using namespace api2test;

namespace {

// The connection is opened under this name and the TopicWatch is given the same one, so that it
// follows this client.
const QString clientName = QStringLiteral("registry");

// Puts the common topic prefix behind the sign: "+pose" becomes "+tiv_korvella_rpc_pose".
QStringList wire(const QStringList& changes)
{
    QStringList named;
    for (const QString& change : changes)
        named << change.left(1) + QStringLiteral("tiv_korvella_rpc_") + change.mid(1);
    return named;
}

// Does nothing with its data; the tests register it as a marker, because its topic change shows up
// behind the requests made earlier.
class BumperStub : public BumperReader
{
public:
    void processBumperEvent() override {}
    void setBumper(bool) override {}
};

class GrapplerStub : public GrapplerReader
{
public:
    void processGrapplerStorePositionsEvent() override {}
    void processGrapplerReadingsEvent() override {}
    void processGrapplerServosEvent() override {}
    void processGrapplerToggleTorqueEvent() override {}
    void setGrapplerStorePositions(const QVector<tiv::korvella::rpc::GrapplerServoInfo>&) override {}
    void setGrapplerReadings(const QVector<tiv::korvella::rpc::GrapplerServoInfo>&) override {}
    void setGrapplerServos(const QVector<tiv::korvella::rpc::GrapplerServoInfo>&) override {}
    void setGrapplerToggleTorque() override {}
};

class PlannerStub : public SmartNavigationPlannerReader
{
public:
    void process_smartNavigationPlanner_event() override {}
    void set_smartNavigationPlanner(const QByteArray&, const QByteArray&) override {}
    void process_smartNavigationPlanner_response_event() override {}
    void set_smartNavigationPlanner_response(const QByteArray&, const QByteArray&) override {}
    void process_smartNavigationCostMap_event() override {}
    void set_smartNavigationCostMap(const QByteArray&, const QByteArray&) override {}
};

// Journals its calls as "<call> <name>"; a clone journals "clone <from> <to>".
class CameraRecorder : public CameraReader
{
public:
    CameraRecorder(Journal& journal, const QString& name)
        : m_journal(journal)
        , m_name(name)
    {
    }
    void clone(CameraReader* other) const override
    {
        // The cast holds because the tests here register no camera reader of another class.
        m_journal.add(QStringLiteral("clone %1 %2").arg(m_name, static_cast<CameraRecorder*>(other)->m_name));
    }
    void processImageEvent() override { m_journal.add(QStringLiteral("image ") + m_name); }
    void processCapabilitiesEvent() override { m_journal.add(QStringLiteral("capabilities ") + m_name); }
    void processSettingsEvent() override { m_journal.add(QStringLiteral("settings ") + m_name); }
    void processCalibrationEvent() override { m_journal.add(QStringLiteral("calibration ") + m_name); }
    // The setters leave no journal entry, so the journal holds just the clone and process calls
    // that the tests compare.
    void setImage(const QByteArray&, unsigned int, unsigned int, unsigned int, const QString&) override {}
    void setCapabilities(const QString&, const QMap<QString, QVector<QSize>>&, const QStringList&) override {}
    void setSettings(unsigned int, unsigned int, const QString&) override {}
    void setCalibration(const QVector<double>&) override {}

private:
    // Held by reference: the journal has to outlive the recorder, so tests declare it first.
    Journal& m_journal;
    QString m_name;
};

// Journals in the same form as CameraRecorder, with "scan <name>" as its one event.
class ScanRecorder : public LaserRangeFinderReader
{
public:
    ScanRecorder(Journal& journal, const QString& name)
        : m_journal(journal)
        , m_name(name)
    {
    }
    void clone(LaserRangeFinderReader* other) const override
    {
        m_journal.add(QStringLiteral("clone %1 %2").arg(m_name, static_cast<ScanRecorder*>(other)->m_name));
    }
    void processScanEvent() override { m_journal.add(QStringLiteral("scan ") + m_name); }
    void setScan(QVector<float>, const QVector<float>&, const QVariantMap&) override {}

private:
    Journal& m_journal;
    QString m_name;
};

} // namespace

class TestReaderRegistry : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void topicIsOnWhileAReaderExists();
    void poseDevicesSwitchTheTopic();
    void kindsWithSeveralTopicsSwitchThemInOrder_data();
    void kindsWithSeveralTopicsSwitchThemInOrder();
    void removingANumberedReaderSwitchesOffEachEmptiedNumber();
    void aReaderAddedTwiceIsServedTwice();
    void secondCameraReaderTakesOverAtOnce();
    void secondScannerReaderTakesOverAtOnce();

private:
    std::unique_ptr<tivtest::RobotPeer> m_peer;
    std::unique_ptr<RecordingCom> m_com;
    std::unique_ptr<TopicWatch> m_watch;
    // Not owned; fetched anew in init because every test has a new connection.
    WorkerThread* m_worker = nullptr;
};

void TestReaderRegistry::init()
{
    m_peer = std::make_unique<tivtest::RobotPeer>();
    m_com = std::make_unique<RecordingCom>(clientName.toLatin1().constData());
    m_com->setAddress(m_peer->address().toLatin1().constData());
    // When this fails, Qt Test skips the test function, so the tests can use m_worker without
    // checking it.
    QVERIFY(m_com->connectToServer(true));
    // Created before any reader is added, so that a test's first topic change is already in the
    // list.
    m_watch = std::make_unique<TopicWatch>(m_peer->peerServer(), clientName);
    m_worker = WorkerThread::instance(m_com->id());
}

void TestReaderRegistry::cleanup()
{
    // Goes first, since it was given the peer's server; the peer goes last, after the connection
    // to it has closed.
    m_watch.reset();
    m_com.reset();
    m_peer.reset();
}

void TestReaderRegistry::topicIsOnWhileAReaderExists()
{
    Journal journal;
    PoseRecorder first(journal), second(journal);
    BumperStub marker;

    m_worker->addPoseReader(&first);
    QTRY_COMPARE(m_watch->changes(), wire({"+pose"}));

    // Neither the second reader nor removing one of two touches the wire; the marker's topic shows that the
    // requests before it have been carried out.
    m_worker->addPoseReader(&second);
    m_worker->removePoseReader(&first);
    m_worker->addBumperReader(&marker);
    // A request caused by the second reader or by the first one's removal would stand between
    // these two entries and fail the comparison.
    QTRY_COMPARE(m_watch->changes(), wire({"+pose", "+bumper"}));

    m_worker->removePoseReader(&second);
    QTRY_COMPARE(m_watch->changes(), wire({"+pose", "+bumper", "-pose"}));
    m_worker->removeBumperReader(&marker);
    QTRY_COMPARE(m_watch->changes(), wire({"+pose", "+bumper", "-pose", "-bumper"}));
}

// The same rule seen through Pose objects: constructing one registers it with the worker and
// destroying it takes it out, so the topic goes off only with the second.
void TestReaderRegistry::poseDevicesSwitchTheTopic()
{
    auto first = std::make_unique<Pose>(m_com->id());
    QTRY_COMPARE(m_watch->changes(), wire({"+pose"}));
    auto second = std::make_unique<Pose>(m_com->id());
    first.reset();
    BumperStub marker;
    m_worker->addBumperReader(&marker);
    QTRY_COMPARE(m_watch->changes(), wire({"+pose", "+bumper"}));
    second.reset();
    QTRY_COMPARE(m_watch->changes(), wire({"+pose", "+bumper", "-pose"}));
    // The marker is a local registered by address, so it is taken out before it goes out of scope.
    m_worker->removeBumperReader(&marker);
}

// The order of each topic list is part of the expectation, for switching on as well as off.
void TestReaderRegistry::kindsWithSeveralTopicsSwitchThemInOrder_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("topics");
    QTest::newRow("grappler") << QStringLiteral("grappler")
                              << QStringList{"grappler_store_positions", "grappler_servos", "grappler_readings",
                                             "grappler_toggle_torque"};
    QTest::newRow("navigation planner")
        << QStringLiteral("planner")
        << QStringList{"json_message_with_data_topic_32", "json_message_with_data_topic_0",
                       "json_message_with_data_topic_36"};
}

void TestReaderRegistry::kindsWithSeveralTopicsSwitchThemInOrder()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, topics);
    GrapplerStub grappler;
    PlannerStub planner;
    const auto add = [&] {
        kind == QLatin1String("grappler") ? m_worker->addGrapplerReader(&grappler)
                                          : m_worker->addSmartNavigationPlannerReader(&planner);
    };
    const auto remove = [&] {
        kind == QLatin1String("grappler") ? m_worker->removeGrapplerReader(&grappler)
                                          : m_worker->removeSmartNavigationPlannerReader(&planner);
    };
    QStringList on, off;
    // From "grappler_servos" this makes "+grappler_servos" and "-grappler_servos". Off follows the
    // same order as on, so the grappler row ends with eight entries and the planner row with six.
    for (const QString& topic : topics) {
        on << QLatin1Char('+') + topic;
        off << QLatin1Char('-') + topic;
    }
    add();
    QTRY_COMPARE(m_watch->changes(), wire(on));
    remove();
    QTRY_COMPARE(m_watch->changes(), wire(on + off));
}

// One camera reader is registered under numbers 2 and 3. Removal takes no number, so a single call
// has to empty both and switch off four topics for each.
void TestReaderRegistry::removingANumberedReaderSwitchesOffEachEmptiedNumber()
{
    Journal journal;
    CameraRecorder camera(journal, QStringLiteral("a"));
    m_worker->addCameraReader(&camera, 2);
    m_worker->addCameraReader(&camera, 3);
    const QStringList on = wire({"+image2", "+camera2_settings", "+camera2_calibration", "+camera2_capabilities",
                                 "+image3", "+camera3_settings", "+camera3_calibration", "+camera3_capabilities"});
    QTRY_COMPARE(m_watch->changes(), on);

    m_worker->removeCameraReader(&camera);
    // Within a number the off order differs from the on order: capabilities come before
    // calibration here, but after it when switching on.
    QTRY_COMPARE(m_watch->changes(),
                 on + wire({"-image2", "-camera2_settings", "-camera2_capabilities", "-camera2_calibration",
                            "-image3", "-camera3_settings", "-camera3_capabilities", "-camera3_calibration"}));
}

void TestReaderRegistry::aReaderAddedTwiceIsServedTwice()
{
    Journal journal;
    PoseRecorder twice(journal);
    m_worker->addPoseReader(&twice);
    m_worker->addPoseReader(&twice);
    QTRY_COMPARE(m_watch->changes(), wire({"+pose"}));

    QVERIFY(m_peer->publishPose(1, 2, 3));
    // Waits for both entries of the twice-added reader to be given the one published pose before
    // events are processed; otherwise the count of process calls below could fall short.
    QTRY_COMPARE(journal.count(QStringLiteral("set pose")), 2);
    m_com->processEvents();
    QCOMPARE(journal.count(QStringLiteral("process pose")), 2);

    // One removal takes out both entries and so switches the topic off.
    m_worker->removePoseReader(&twice);
    QTRY_COMPARE(m_watch->changes(), wire({"+pose", "-pose"}));
}

void TestReaderRegistry::secondCameraReaderTakesOverAtOnce()
{
    Journal journal;
    CameraRecorder first(journal, QStringLiteral("first")), second(journal, QStringLiteral("second"));
    m_worker->addCameraReader(&first, 1);
    // The first reader has no predecessor to take data from, so adding it journals nothing.
    QVERIFY(journal.entries().isEmpty());

    m_worker->addCameraReader(&second, 1);
    // The existing reader is asked to clone itself into the new one, and then only the new one
    // gets its events. No waiting comparison is used: all of this has to be done when
    // addCameraReader returns, although no camera data was published. No image event is among the
    // calls.
    QCOMPARE(journal.entries(), (QStringList{"clone first second", "capabilities second", "calibration second",
                                             "settings second"}));
    // Both recorders are locals, so they are taken out before the function ends.
    m_worker->removeCameraReader(&first);
    m_worker->removeCameraReader(&second);
}

void TestReaderRegistry::secondScannerReaderTakesOverAtOnce()
{
    Journal journal;
    ScanRecorder first(journal, QStringLiteral("first")), second(journal, QStringLiteral("second"));
    m_worker->addLaserRangeFinderReader(&first, 0);
    m_worker->addLaserRangeFinderReader(&second, 0);
    // The scanner handover has the same shape as the camera's, with a single event after the
    // clone, and is likewise complete when the add call returns.
    QCOMPARE(journal.entries(), (QStringList{"clone first second", "scan second"}));
    m_worker->removeLaserRangeFinderReader(&first);
    m_worker->removeLaserRangeFinderReader(&second);
}

QTEST_GUILESS_MAIN(TestReaderRegistry)
#include "tst_readerregistry.moc"
