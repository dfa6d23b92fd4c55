/*
 * Tests how the worker hands received values to its readers, in two stages. When a value arrives,
 * the worker calls the set operation of the readers; the process operation follows at the next
 * processEvents, once for whatever came in since the last one. Recording readers registered
 * directly at the worker write both kinds of call into a journal, which makes their number and
 * order comparable. Each test gets a new peer and connection, adds its readers, waits until the
 * peer has seen the subscriptions, and then publishes. The last test covers a reset call that
 * blocks until the odometry's sequence restarts.
 */
#include "api2test_support.h"

#include "tiv_korvella_api2_Pose.h"
#include "tivtest_robotpeer.h"

#include <QtTest>

#include <chrono>
#include <future>
#include <memory>

using namespace api2test;

namespace {

const QString clientName = QStringLiteral("delivery");

// Journals "set <name>" and "process <name>" for a reader kind with one set and one process operation.
class Recorder
{
public:
    // Keeps a reference to the journal, which therefore has to outlive the recorder. The tests
    // declare the journal first for this reason.
    Recorder(Journal& journal, const QString& name)
        : m_journal(journal)
        , m_name(name)
    {
    }

protected:
    void stored() const { m_journal.add(QStringLiteral("set ") + m_name); }
    void processed() const { m_journal.add(QStringLiteral("process ") + m_name); }

private:
    Journal& m_journal;
    QString m_name;
};

// Journals images alone; the other three kinds of camera data are ignored so that they cannot add
// entries. Nor does clone copy anything to another reader.
class CameraRecorder : public CameraReader, public Recorder
{
public:
    using Recorder::Recorder;
    void clone(CameraReader*) const override {}
    void processImageEvent() override { processed(); }
    void processCapabilitiesEvent() override {}
    void processSettingsEvent() override {}
    void processCalibrationEvent() override {}
    void setImage(const QByteArray&, unsigned int, unsigned int, unsigned int, const QString&) override { stored(); }
    void setCapabilities(const QString&, const QMap<QString, QVector<QSize>>&, const QStringList&) override {}
    void setSettings(unsigned int, unsigned int, const QString&) override {}
    void setCalibration(const QVector<double>&) override {}
};

class ScanRecorder : public LaserRangeFinderReader, public Recorder
{
public:
    using Recorder::Recorder;
    void clone(LaserRangeFinderReader*) const override {}
    void processScanEvent() override { processed(); }
    void setScan(QVector<float>, const QVector<float>&, const QVariantMap&) override { stored(); }
};

class BatteryRecorder : public PowerManagementReader, public Recorder
{
public:
    using Recorder::Recorder;
    void processPowerManagementEvent() override { processed(); }
    void setBattery(float, float, bool, int, const QString&, bool, int) override { stored(); }
};

// Writes the same entries as the PoseRecorder of the other tests, but has no record of the last
// sequence, which the order test does not need.
class PoseOrderRecorder : public PoseReader, public Recorder
{
public:
    using Recorder::Recorder;
    void processPoseEvent() override { processed(); }
    void setPoseReadings(double, double, double, double, double, double, unsigned int) override { stored(); }
};

// The planner's three kinds journal under their own names.
class PlannerRecorder : public SmartNavigationPlannerReader
{
public:
    // One such reader subscribes to three topics, so adding it alone makes three changes at the
    // peer. Each topic has its own pair of operations, and separate names show which one was
    // called.
    explicit PlannerRecorder(Journal& journal)
        : m_journal(journal)
    {
    }
    void process_smartNavigationPlanner_event() override { m_journal.add(QStringLiteral("process plan")); }
    void set_smartNavigationPlanner(const QByteArray&, const QByteArray&) override
    {
        m_journal.add(QStringLiteral("set plan"));
    }
    void process_smartNavigationPlanner_response_event() override { m_journal.add(QStringLiteral("process response")); }
    void set_smartNavigationPlanner_response(const QByteArray&, const QByteArray&) override
    {
        m_journal.add(QStringLiteral("set response"));
    }
    void process_smartNavigationCostMap_event() override { m_journal.add(QStringLiteral("process costmap")); }
    void set_smartNavigationCostMap(const QByteArray&, const QByteArray&) override
    {
        m_journal.add(QStringLiteral("set costmap"));
    }

private:
    Journal& m_journal;
};

class CorridorRecorder : public SmartCdlReader, public Recorder
{
public:
    using Recorder::Recorder;
    void process_smartCdl_event() override { processed(); }
    void set_smartCdl(const QByteArray&, const QByteArray&) override { stored(); }
};

class CustomVisRecorder : public CustomVisReader, public Recorder
{
public:
    using Recorder::Recorder;
    void process_customVis_event() override { processed(); }
    void set_customVis(const QByteArray&, const QByteArray&) override { stored(); }
};

class PersonTrackerRecorder : public SmartPersonTrackerReader, public Recorder
{
public:
    using Recorder::Recorder;
    void process_smartPersonTracker_event() override { processed(); }
    void set_smartPersonTracker(const QByteArray&, const QByteArray&) override { stored(); }
};

class RobotLogRecorder : public SmartLogReader, public Recorder
{
public:
    using Recorder::Recorder;
    void process_smartLog_event() override { processed(); }
    void set_smartLog(const QByteArray&, const QByteArray&) override { stored(); }
};

// Both set operations write the same entry. A published array arrives as one call, so it adds one
// entry however many outputs it holds.
class DigitalOutputRecorder : public DigitalOutputReaderReader, public Recorder
{
public:
    using Recorder::Recorder;
    void processDigitalOutputReaderEvent() override { processed(); }
    void setDigitalOutput(int, bool) override { stored(); }
    void setDigitalOutputArray(const QVector<bool>&) override { stored(); }
};

class OdometryCounter : public OdometryReader
{
public:
    void processOdometryEvent() override {}
    // Atomic, because values may be stored while the test's thread reads the count.
    void setOdometryReadings(double, double, double, float, float, float, unsigned int) override { stores.ref(); }
    QAtomicInt stores;
};

// Counts, in the peer's thread, the odometry resets that clients send.
class OdometryResets
{
public:
    void onReset(const tiv_korvella_rpc_odometry_t&, const tiv::rpc::ClientInfo&, tiv::rpc::ErrorCode) { count.ref(); }
    QAtomicInt count;
};

// A wait of zero seconds asks for the state without blocking, so it can be polled.
bool isReady(const std::future<bool>& future)
{
    return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// An ordinary device next to the recording readers, to show what a user of the library gets to
// see. It keeps x and the sequence, which is enough to tell the published poses apart.
class PoseDevice : public Pose
{
public:
    using Pose::Pose;
    void readingsEvent(double x, double, double, double, double, double, unsigned int sequence) override
    {
        events << qMakePair(x, sequence);
    }
    QList<QPair<double, unsigned int>> events;
};

} // namespace

class TestDelivery : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test, so unlike in a class with one shared peer no values of an earlier
    // test are replayed.
    void init();
    void cleanup();

    void theLatestValueWinsBetweenTwoPumps();
    void aPumpWithNothingPendingCallsNoReader();
    void kindsAreDeliveredInTheirFixedOrder();
    void aJsonTopicSetsOnlyItsOwnCounter();
    void odometryResetWaitsForTheSequenceToRestart_data();
    void odometryResetWaitsForTheSequenceToRestart();

private:
    bool publishOdometry(unsigned int sequence);

    std::unique_ptr<tivtest::RobotPeer> m_peer;
    std::unique_ptr<RecordingCom> m_com;
    std::unique_ptr<TopicWatch> m_watch;
    // Borrowed, not owned: the worker belongs to the connection with this id and is looked up anew
    // for each test.
    WorkerThread* m_worker = nullptr;
};

void TestDelivery::init()
{
    m_peer = std::make_unique<tivtest::RobotPeer>();
    m_com = std::make_unique<RecordingCom>(clientName.toLatin1().constData());
    m_com->setAddress(m_peer->address().toLatin1().constData());
    QVERIFY(m_com->connectToServer(true));
    // Delivers the events of the connect now, so that they do not mix with what a test pumps.
    m_com->processEvents();
    // Made before any reader is added, so the tests can count changes from zero.
    m_watch = std::make_unique<TopicWatch>(m_peer->peerServer(), clientName);
    m_worker = WorkerThread::instance(m_com->id());
}

// Runs after each test. The watch goes first, as it was made on the peer's server, then the
// client, and the server last.
void TestDelivery::cleanup()
{
    m_watch.reset();
    m_com.reset();
    m_peer.reset();
}

// Three poses arrive between two pumps. Each is stored, giving three "set pose" entries, but the
// pump calls the device once, with x = 30 and sequence 3. The second pump finds nothing new and
// calls nobody.
void TestDelivery::theLatestValueWinsBetweenTwoPumps()
{
    Journal journal;
    PoseRecorder witness(journal);
    m_worker->addPoseReader(&witness);
    PoseDevice pose(m_com->id());
    // Two readers of one topic, yet a single change: they share the subscription.
    QTRY_COMPARE(m_watch->changes().size(), 1);

    // Each one stored before the next goes out: the peer keeps only the newest unsent value of a topic.
    for (int sequence = 1; sequence <= 3; ++sequence) {
        QVERIFY(m_peer->publishPose(sequence * 10.0, 0, 0, 0, 0, 0, static_cast<unsigned int>(sequence)));
        // The witness shows that a value was stored without a pump, which would already deliver it
        // to the device.
        QTRY_COMPARE(witness.lastSequence.loadAcquire(), sequence);
    }
    QCOMPARE(journal.count(QStringLiteral("set pose")), 3);

    m_com->processEvents();
    QCOMPARE(pose.events, (QList<QPair<double, unsigned int>>{{30.0, 3u}}));
    QCOMPARE(journal.count(QStringLiteral("process pose")), 1);

    m_com->processEvents();
    QCOMPARE(pose.events.size(), 1);
    // The worker holds a pointer to the witness, which must be withdrawn before the local object
    // goes away.
    m_worker->removePoseReader(&witness);
}

// Registration alone must not lead to a process call. No value is published, so two pumps leave
// the journal empty.
void TestDelivery::aPumpWithNothingPendingCallsNoReader()
{
    Journal journal;
    PoseRecorder pose(journal);
    CameraRecorder camera(journal, QStringLiteral("camera"));
    m_worker->addPoseReader(&pose);
    m_worker->addCameraReader(&camera, 0);
    m_com->processEvents();
    m_com->processEvents();
    QCOMPARE(journal.entries(), QStringList());
    m_worker->removePoseReader(&pose);
    m_worker->removeCameraReader(&camera);
}

// Shows that the order of delivery depends on the kind of data, not on the order of arrival or of
// registration. All kinds are pending together when the single pump runs.
void TestDelivery::kindsAreDeliveredInTheirFixedOrder()
{
    Journal journal;
    CameraRecorder camera(journal, QStringLiteral("camera"));
    ScanRecorder scan(journal, QStringLiteral("scan"));
    BatteryRecorder battery(journal, QStringLiteral("battery"));
    PoseOrderRecorder pose(journal, QStringLiteral("pose"));
    PlannerRecorder planner(journal);
    CorridorRecorder corridor(journal, QStringLiteral("corridor"));
    CustomVisRecorder customVis(journal, QStringLiteral("customVis"));
    PersonTrackerRecorder persons(journal, QStringLiteral("persons"));
    RobotLogRecorder robotLog(journal, QStringLiteral("robotLog"));
    DigitalOutputRecorder outputs(journal, QStringLiteral("outputs"));
    m_worker->addCameraReader(&camera, 0);
    m_worker->addLaserRangeFinderReader(&scan, 1);
    m_worker->addPowerManagementReader(&battery);
    m_worker->addPoseReader(&pose);
    m_worker->addSmartNavigationPlannerReader(&planner);
    m_worker->addSmartCdlReader(&corridor);
    m_worker->addCustomVisReader(&customVis);
    m_worker->addSmartPersonTrackerReader(&persons);
    m_worker->addSmartLogReader(&robotLog);
    m_worker->addDigitalOutputReaderReader(&outputs);
    // Waits until the peer knows every subscription. There are more changes than the ten readers
    // because some read several topics, the planner three of them.
    QTRY_COMPARE(m_watch->changes().size(), 16);

    // Published against the delivery order.
    QVERIFY(m_peer->publishDigitalOutputs({true, false}));
    QVERIFY(m_peer->publishJsonWithData(4, "{}"));
    QVERIFY(m_peer->publishJsonWithData(2, "{}"));
    QVERIFY(m_peer->publishJsonWithData(34, "{}"));
    QVERIFY(m_peer->publishJsonWithData(1, "{}"));
    QVERIFY(m_peer->publishJsonWithData(36, "{}"));
    QVERIFY(m_peer->publishJsonWithData(32, "{}"));
    QVERIFY(m_peer->publishPose(1, 2, 3));
    QVERIFY(m_peer->publishBattery(24.5f, 1.0f));
    QVERIFY(m_peer->publishScan(1, {1.0f}, {}, {}));
    // The recorder journals an image whatever its format name says; picking out JPEG is left to
    // the Camera class.
    QVERIFY(m_peer->publishImage(0, "pixels", 1, 1, 1, QStringLiteral("raw")));
    // Eleven values were published, each giving one set entry. Pumping earlier could deliver some
    // of them in a later pump and break up the order.
    QTRY_COMPARE(journal.entries().size(), 11);

    // Drops the set entries, which stand in order of arrival, so that just the process calls are
    // compared.
    journal.clear();
    m_com->processEvents();
    // The planner's response topic was not published, so its process call is missing although the
    // same reader got the other two.
    QCOMPARE(journal.entries(),
             (QStringList{"process camera", "process scan", "process battery", "process pose", "process plan",
                          "process costmap", "process corridor", "process customVis", "process persons",
                          "process robotLog", "process outputs"}));

    m_worker->removeCameraReader(&camera);
    m_worker->removeLaserRangeFinderReader(&scan);
    m_worker->removePowerManagementReader(&battery);
    m_worker->removePoseReader(&pose);
    m_worker->removeSmartNavigationPlannerReader(&planner);
    m_worker->removeSmartCdlReader(&corridor);
    m_worker->removeCustomVisReader(&customVis);
    m_worker->removeSmartPersonTrackerReader(&persons);
    m_worker->removeSmartLogReader(&robotLog);
    m_worker->removeDigitalOutputReaderReader(&outputs);
}

// The planner's three topics share a reader but are pending separately. A value on topic 36 leads
// to the cost map's two calls and to none for the plan or the response.
void TestDelivery::aJsonTopicSetsOnlyItsOwnCounter()
{
    Journal journal;
    PlannerRecorder planner(journal);
    m_worker->addSmartNavigationPlannerReader(&planner);
    QTRY_COMPARE(m_watch->changes().size(), 3);

    QVERIFY(m_peer->publishJsonWithData(36, "{\"costmap\":1}", "png"));
    // The set call comes without a pump; the process call appears after the one below.
    QTRY_COMPARE(journal.entries(), QStringList{"set costmap"});
    m_com->processEvents();
    QCOMPARE(journal.entries(), (QStringList{"set costmap", "process costmap"}));
    m_worker->removeSmartNavigationPlannerReader(&planner);
}

// Sets just the sequence, the one field the reset test depends on.
bool TestDelivery::publishOdometry(unsigned int sequence)
{
    const auto odometry = QSharedPointer<tiv_korvella_rpc_odometry_t>::create();
    odometry->sequence->value = sequence;
    return m_peer->peerServer().publish(QStringLiteral("tiv_korvella_rpc_odometry"), odometry);
}

// The test sends a rising sequence in between, so the restart follows 8 in the first row and 7 in
// the second. The second row shows that any lower number will do: 3 is below 7 without being 0.
void TestDelivery::odometryResetWaitsForTheSequenceToRestart_data()
{
    QTest::addColumn<QVector<unsigned int>>("before");
    QTest::addColumn<unsigned int>("restart");
    QTest::newRow("back to 0") << QVector<unsigned int>{5, 6, 7} << 0u;
    QTest::newRow("below the previous") << QVector<unsigned int>{5, 6} << 3u;
}

// The reset call blocks its caller until the odometry starts again, so it runs in a thread of its
// own while the test publishes. Four steps follow: the reset reaches the peer, a rising value
// leaves the caller waiting, a lower one wakes it, and the call returns true.
void TestDelivery::odometryResetWaitsForTheSequenceToRestart()
{
    QFETCH(QVector<unsigned int>, before);
    QFETCH(unsigned int, restart);
    OdometryCounter odometry;
    m_worker->addOdometryReader(&odometry);
    QTRY_COMPARE(m_watch->changes().size(), 1);
    // Each one stored before the next goes out: the peer keeps only the newest unsent value of a topic.
    int published = 0;
    for (unsigned int sequence : before) {
        QVERIFY(publishOdometry(sequence));
        ++published;
        // Counts the stored values instead of comparing sequences, since the counter keeps no
        // numbers.
        QTRY_COMPARE(odometry.stores.loadAcquire(), published);
    }

    OdometryResets resets;
    // The listener is registered through call, which runs the function where the server lives. It
    // must be in place before the reset is sent, or the count would miss it.
    m_peer->peerServer().call([&](tivtest::PeerServer::Server& server) {
        tivtest::listenTo(server, QStringLiteral("tiv_korvella_rpc_set_odometry"), &resets, &OdometryResets::onReset);
    });
    // A local copy, so that the lambda takes the pointer itself and not this test object.
    WorkerThread* const worker = m_worker;
    std::future<bool> reset = std::async(std::launch::async, [worker] { return worker->set_set_odometry(1, 2, 3, -1); });
    // Once the reset is out, the caller waits: a wake-up needs the lock it holds until then.
    QTRY_COMPARE(resets.count.loadAcquire(), 1);

    // A rising sequence wakes nobody.
    QVERIFY(publishOdometry(before.last() + 1));
    QTRY_COMPARE(odometry.stores.loadAcquire(), published + 1);
    // The count rises while the value is still being stored. Waiting for the worker gives a wrong
    // wake-up the time to happen, without which the next check would prove little.
    syncWithWorker(m_com->id());
    QVERIFY(!isReady(reset));

    QVERIFY(publishOdometry(restart));
    QTRY_VERIFY(isReady(reset));
    QVERIFY(reset.get());
    m_worker->removeOdometryReader(&odometry);
    // The listener points to the local counter and has to be gone before the function returns.
    m_peer->peerServer().call([](tivtest::PeerServer::Server& server) {
        server.unregisterTopicListener(QStringLiteral("tiv_korvella_rpc_set_odometry"));
    });
}

QTEST_GUILESS_MAIN(TestDelivery)
#include "tst_delivery.moc"
