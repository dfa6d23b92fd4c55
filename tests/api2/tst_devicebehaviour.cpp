/*
 * Runs the device classes against a robot peer started by the test itself and checks which events
 * and readings come out. Each test that watches events builds a recording device, has the peer
 * publish values, and pumps the shared connection until the device's event log shows the expected
 * text. One peer and one connection serve the whole run: initTestCase creates them, the tests
 * reuse them, and cleanupTestCase drops them. Values published in one test can therefore still be
 * on the server when the next begins, so waits look for a specific state rather than for the first
 * event.
 */
#include "api2test_support.h"
#include "api2test_wire.h"

#include "tiv_korvella_api2_Charger.h"
#include "tiv_korvella_api2_EncoderInput.h"
#include "tiv_korvella_api2_Grappler.h"
#include "tiv_korvella_api2_LaserRangeFinder.h"
#include "tiv_korvella_api2_Odometry.h"
#include "tiv_korvella_api2_PowerManagement.h"
#include "tiv_korvella_rpc_structures.h"
#include "tivtest_robotpeer.h"

#include <QElapsedTimer>
#include <QtTest>

#include <chrono>
#include <future>
#include <memory>

using namespace api2test;
using tiv::korvella::rpc::GrapplerServoInfo;
using Server = tivtest::PeerServer::Server;

namespace {

// The connection registers under this name and waitForTopic filters by it, so both must use the
// same string.
const QString clientName = QStringLiteral("behaviour");

// Builds one servo row with fixed flag and number3, so a test only spells out the fields it
// checks.
GrapplerServoInfo servoEntry(qint32 channel, qint32 id, float position, float speed, float param1, float param2)
{
    GrapplerServoInfo entry;
    entry.flag = false;
    entry.number1 = channel;
    entry.number2 = id;
    entry.value1 = position;
    entry.value2 = speed;
    // An arbitrary non-zero value: grapplerSetAxisTakesTheServoTableEntry expects this 9 back in
    // the sent command, which proves the field was copied from the table.
    entry.number3 = 9;
    entry.value3 = param1;
    entry.value4 = param2;
    return entry;
}

// Logs each event with the sequence it carries, so a test can wait for one exact delivery, such as
// "readings 1". Torque events carry no sequence and are logged as a bare word.
class RecordingGrappler : public Grappler
{
public:
    void servoInfoEvent(const GrapplerReadings& info) override { events << "servos " + QString::number(info.sequence); }
    void readingsEvent(const GrapplerReadings& r) override { events << "readings " + QString::number(r.sequence); }
    void storePositionsEvent(const GrapplerReadings& r) override { events << "store " + QString::number(r.sequence); }
    void toggleTorqueEvent() override { events << "torque"; }
    QStringList events;
};

class RecordingEncoder : public EncoderInput
{
public:
    // Velocity arrives as an int, so the log shows whole numbers even though the peer publishes
    // floats. The third argument is left out of the log.
    void readingsChangedEvent(int velocity, int position, float) override
    {
        events << QStringLiteral("%1 %2").arg(velocity).arg(position);
    }
    QStringList events;
};

class RecordingScanner : public LaserRangeFinder
{
public:
    using LaserRangeFinder::LaserRangeFinder;
    void scanEvent(const LaserRangeFinderReadings& scan) override
    {
        // An empty scan has sequence 0, no frame name and no ranges, so it is logged as "0  0"
        // with two spaces.
        events << QStringLiteral("%1 %2 %3").arg(scan.seq).arg(QLatin1String(scan.frame_id)).arg(scan.numRanges);
    }
    QStringList events;
};

/// Counts the torque toggles the worker stores, without pumping.
class TorqueWitness : public GrapplerReader
{
public:
    void processGrapplerStorePositionsEvent() override {}
    void processGrapplerReadingsEvent() override {}
    void processGrapplerServosEvent() override {}
    void processGrapplerToggleTorqueEvent() override {}
    void setGrapplerStorePositions(const QVector<GrapplerServoInfo>&) override {}
    void setGrapplerReadings(const QVector<GrapplerServoInfo>&) override {}
    void setGrapplerServos(const QVector<GrapplerServoInfo>&) override {}
    // The counter is atomic because the test thread polls it while the worker increases it.
    void setGrapplerToggleTorque() override { toggles.ref(); }
    QAtomicInt toggles;
};

} // namespace

class TestDeviceBehaviour : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void grapplerRecordsAndSequences();
    void grapplerSetAxisTakesTheServoTableEntry();
    void encoderReportsOnlyChanges();
    void aSecondScannerOfANumberStartsAsACopy();
    void scannerNumbers();
    void odometryResetWaitsForTheRestart_data();
    void odometryResetWaitsForTheRestart();
    void chargerNumbersAreClamped();
    void batteryTypeBeforeAnyMessage();
    void cleanupTestCase();

private:
    void pumpUntil(const std::function<bool()>& done);
    void waitForTopic(const QString& topic, const std::function<void()>& create);

    // Declared before m_com, so that even without cleanupTestCase the connection is destroyed
    // before the peer it talks to.
    std::unique_ptr<tivtest::RobotPeer> m_peer;
    std::unique_ptr<RecordingCom> m_com;
};

void TestDeviceBehaviour::initTestCase()
{
    m_peer = std::make_unique<tivtest::RobotPeer>();
    // Only this topic is recorded, which lets the setAxis test expect exactly one recorded value.
    for (const char* topic : {"grappler_set_positions"})
        m_peer->recordTopic(QStringLiteral("tiv_korvella_rpc_") + QLatin1String(topic));
    m_com = std::make_unique<RecordingCom>(clientName.toLatin1().constData());
    // Devices built without a ComId bind to connection 1, so this must be the first connection
    // made in the process.
    QCOMPARE(m_com->id(), ComId(1));
    m_com->setAddress(m_peer->address().toLatin1().constData());
    QVERIFY(m_com->connectToServer(true));
}

// Events reach the devices only while processEvents runs, so the condition is checked after each
// pump. The wait result is dropped: on timeout this simply returns, and the caller's own checks
// must notice.
void TestDeviceBehaviour::pumpUntil(const std::function<bool()>& done)
{
    (void)QTest::qWaitFor([&] {
        m_com->processEvents();
        return done();
    });
}

void TestDeviceBehaviour::waitForTopic(const QString& topic, const std::function<void()>& create)
{
    // The watch must exist before the device is created, otherwise the subscription could pass
    // unseen and the wait would time out.
    TopicWatch watch(m_peer->peerServer(), clientName);
    create();
    QVERIFY(watch.waitFor("+tiv_korvella_rpc_" + topic));
}

void TestDeviceBehaviour::grapplerRecordsAndSequences()
{
    std::unique_ptr<RecordingGrappler> grappler;
    waitForTopic("grappler_toggle_torque", [&] { grappler = std::make_unique<RecordingGrappler>(); });
    // The parameters differ in every row, so a value taken from the wrong row or column shows up
    // in the compares below.
    const QVector<GrapplerServoInfo> table{servoEntry(1, 11, 5, 6, 0.5f, 1.5f), servoEntry(2, 12, 5, 6, 2.5f, 3.5f),
                                           servoEntry(3, 13, 5, 6, 4.5f, 5.5f)};
    QVERIFY(m_peer->peerServer().call([&](Server& s) { return s.set_grappler_servos(table); }));
    pumpUntil([&] { return grappler->events.contains("servos 1"); });
    const GrapplerReadings info = grappler->info();
    QCOMPARE(info.numServos, 3);
    // Index 3 is the first slot past the three servos; unused slots hold -1 for channel and id.
    QCOMPARE((QVector<int>{info.channels[0], info.channels[2], info.channels[3]}), (QVector<int>{1, 3, -1}));
    QCOMPARE((QVector<int>{info.ids[0], info.ids[2], info.ids[3]}), (QVector<int>{11, 13, -1}));
    // The table rows carry position 5 and speed 6, yet both stay 0 here: a servo table fills in
    // channels, ids and parameters, not motion values.
    QCOMPARE((QVector<float>{info.params1[1], info.params2[2], info.positions[0], info.speeds[0]}),
             (QVector<float>{2.5f, 5.5f, 0, 0}));

    QVector<GrapplerServoInfo> twenty;
    for (int i = 0; i < 20; ++i)
        twenty << servoEntry(i, 100 + i, float(i), float(2 * i), 0, 0);
    QVERIFY(m_peer->peerServer().call([&](Server& s) { return s.set_grappler_readings(twenty); }));
    pumpUntil([&] { return grappler->events.contains("readings 1"); });
    GrapplerReadings readings = grappler->readings();
    QCOMPARE(readings.numServos, 20);
    // Row 15 gives position 15 and speed 2 * 15 = 30. The published parameters are 0, but
    // params1[1] is 2.5 from the table's row at index 1. Rows match by index: by channel, the
    // reading with channel 1 would have got 0.5.
    QCOMPARE((QVector<float>{readings.positions[15], readings.speeds[15], readings.params1[1]}),
             (QVector<float>{15, 30, 2.5f}));

    auto store = QSharedPointer<tiv::rpc::serialization::Primitive<QVector<GrapplerServoInfo>>>::create(table);
    QVERIFY(m_peer->peerServer().publish(QStringLiteral("tiv_korvella_rpc_grappler_store_positions"), store));
    // Stored positions share the sequence counter with readings: the readings took 1, so this
    // event is number 2 and readings() reports 2 as well.
    pumpUntil([&] { return grappler->events.contains("store 2"); });
    QCOMPARE(grappler->readings().sequence, 2);

    // Three toggles stored before one pump give one event.
    grappler->events.clear();
    TorqueWitness witness;
    WorkerThread* const worker = WorkerThread::instance(m_com->id());
    worker->addGrapplerReader(&witness);
    for (int i = 0; i < 3; ++i) {
        QVERIFY(m_peer->peerServer().publish(QStringLiteral("tiv_korvella_rpc_grappler_toggle_torque"),
                                             tiv::rpc::serialization::Serializable::empty));
        // Waits until the worker has stored this toggle before the next is published, so that
        // three separate toggles are pending at the single pump.
        QTRY_COMPARE(witness.toggles.loadAcquire(), i + 1);
    }
    m_com->processEvents();
    // The witness lives on the stack, so it must be unregistered before it goes out of scope.
    worker->removeGrapplerReader(&witness);
    QCOMPARE(grappler->events, QStringList{"torque"});
}

void TestDeviceBehaviour::grapplerSetAxisTakesTheServoTableEntry()
{
    std::unique_ptr<RecordingGrappler> grappler;
    waitForTopic("grappler_servos", [&] { grappler = std::make_unique<RecordingGrappler>(); });
    QVERIFY(m_peer->peerServer().call([&](Server& s) {
        return s.set_grappler_servos({servoEntry(1, 11, 5, 6, 0.5f, 1.5f), servoEntry(2, 12, 5, 6, 2.5f, 3.5f)});
    }));
    // Waits for the count of 2 rather than for an event, because the three-row table of the test
    // before may be delivered first.
    pumpUntil([&] { return grappler->info().numServos == 2; });
    // The axis is an index into the servo table: with two rows, 0 and 1 are valid and 2 is
    // refused.
    QCOMPARE(grappler->setAxis(2, 90, 10), false);
    QCOMPARE(grappler->setAxis(1, 90, 10), true);
    QTRY_COMPARE(m_peer->recorded().size(), 1);
    // One row is sent: position 90 and speed 10 come from the call, while channel 2, id 12, the 9
    // and both parameters come from table row 1. The refused call left no trace.
    QCOMPARE(m_peer->recorded().last().payload, wire(1u) + servo(false, 2, 12, 90, 10, 9, 2.5f, 3.5f));
}

void TestDeviceBehaviour::encoderReportsOnlyChanges()
{
    std::unique_ptr<RecordingEncoder> encoder;
    waitForTopic("motor_readings", [&] { encoder = std::make_unique<RecordingEncoder>(); });
    const auto publish = [&](float velocity, int position) {
        return m_peer->peerServer().call([&](Server& s) {
            // The encoder takes its values from index 3 of the motor readings; the other three
            // stay 0.
            return s.set_motor_readings({0, 0, 0, velocity}, {0, 0, 0, position}, {0, 0, 0, 0}, 0);
        });
    };
    QVERIFY(publish(-2.7f, 42));
    // The first value must be delivered before it is repeated, so that the repeat really is
    // compared with a known reading.
    pumpUntil([&] { return !encoder->events.isEmpty(); });
    QVERIFY(publish(-2.7f, 42));
    QVERIFY(publish(3.2f, 43));
    pumpUntil([&] { return encoder->events.size() >= 2; });
    // The repeated value gave no event. Velocities are cut towards zero: -2.7 becomes -2 and 3.2
    // becomes 3.
    QCOMPARE(encoder->events, (QStringList{"-2 42", "3 43"}));
}

void TestDeviceBehaviour::aSecondScannerOfANumberStartsAsACopy()
{
    std::unique_ptr<RecordingScanner> first;
    waitForTopic("scan2", [&] {
        first = std::make_unique<RecordingScanner>(m_com->id());
        first->setLaserRangeFinderNumber(2);
    });
    QVERIFY(m_peer->publishScan(2, {1, 2, 3}, {}, {{"seq", 8}, {"frame_id", "front"}, {"scan_time", 0.25}}));
    pumpUntil([&] { return first->events.contains("8 front 3"); });
    // A scan without a frame name keeps the one before.
    QVERIFY(m_peer->publishScan(2, {1, 2}, {}, {{"seq", 9}}));
    pumpUntil([&] { return first->events.contains("9 front 2"); });

    // The new number starts empty, then takes over the first scanner's latest scan at once.
    RecordingScanner second(m_com->id());
    second.setLaserRangeFinderNumber(2);
    // Both events come from inside setLaserRangeFinderNumber; nothing is pumped after the second
    // scanner is created.
    QCOMPARE(second.events, (QStringList{"0  0", "9 front 2"}));
    QCOMPARE(second.readings().scan_time, first->readings().scan_time);
}

void TestDeviceBehaviour::scannerNumbers()
{
    RecordingScanner scanner(m_com->id());
    QCOMPARE(LaserRangeFinder::numLaserRangeFinders(), 4);
    scanner.setLaserRangeFinderNumber(0);
    QCOMPARE(scanner.events, QStringList());
    // Unlike 4, which the command tests expect to throw, -1 is accepted and delivers one empty
    // scan.
    scanner.setLaserRangeFinderNumber(-1);
    QCOMPARE(scanner.laserRangeFinderNumber(), -1);
    QCOMPARE(scanner.events, QStringList{"0  0"});
}

void TestDeviceBehaviour::odometryResetWaitsForTheRestart_data()
{
    QTest::addColumn<QList<unsigned int>>("sequences");
    QTest::addColumn<bool>("restarted");
    // Rising first: the server hands a new subscriber the last odometry of a case before, which may be a 0.
    QTest::newRow("rising sequences") << QList<unsigned int>{5, 6, 7} << false;
    // A restart is recognised by a sequence below the one before it: 3 after 6, or 0 after 5.
    QTest::newRow("a lower sequence") << QList<unsigned int>{5, 6, 3} << true;
    QTest::newRow("sequence 0") << QList<unsigned int>{5, 0} << true;
}

void TestDeviceBehaviour::odometryResetWaitsForTheRestart()
{
    QFETCH(QList<unsigned int>, sequences);
    QFETCH(bool, restarted);
    Odometry odometry;
    // set() blocks until the restart or its timeout, so it runs on a thread of its own. The rising
    // case must time out and waits only 300 ms. The future is declared after odometry, so its
    // destructor joins the thread before odometry goes away.
    auto waited = std::async(std::launch::async, [&] { return odometry.set(1, 2, 0.5, restarted ? 10000 : 300); });
    const auto publish = [&](unsigned int sequence) {
        auto payload = QSharedPointer<tiv_korvella_rpc_odometry_t>::create();
        payload->sequence->value = sequence;
        return m_peer->peerServer().publish(QStringLiteral("tiv_korvella_rpc_odometry"), payload);
    };
    // Published again until the wait ends, since the first values may come before the subscription; rising
    // sequences keep rising from round to round.
    QElapsedTimer timer;
    timer.start();
    // Polls without blocking. The 20 s limit lies above the longest timeout of 10 s, so it only
    // ends a wait that hangs.
    for (unsigned int round = 0;
         waited.wait_for(std::chrono::seconds(0)) != std::future_status::ready && timer.elapsed() < 20000; ++round) {
        for (unsigned int sequence : sequences) {
            // Adding 10 per round gives 5, 6, 7, then 15, 16, 17, so a new round never looks like
            // a restart. The restart cases are replayed unchanged.
            QVERIFY(publish(restarted ? sequence : sequence + 10 * round));
            QTest::qWait(20);
        }
    }
    QCOMPARE(waited.get(), restarted);
}

void TestDeviceBehaviour::chargerNumbersAreClamped()
{
    Charger charger;
    QCOMPARE(Charger::numChargers(), 3);
    QCOMPARE(charger.chargerNumber(), -1);
    charger.setChargerNumber(7);
    // Numbers outside the range are clamped instead of throwing: with three chargers 7 becomes 2,
    // and anything below -1 becomes -1, the value for no charger.
    QCOMPARE(charger.chargerNumber(), 2);
    charger.setChargerNumber(-5);
    QCOMPARE(charger.chargerNumber(), -1);
    // Without a connection the number is kept, nothing thrown.
    charger.setComId(ComId::null());
    charger.setChargerNumber(1);
    QCOMPARE(charger.chargerNumber(), 1);
}

void TestDeviceBehaviour::batteryTypeBeforeAnyMessage()
{
    // With a null connection no message can arrive, so these are the built-in defaults.
    PowerManagement battery(ComId::null());
    QCOMPARE(QString::fromLatin1(battery.batteryType()), QStringLiteral("Pb"));
    QCOMPARE(battery.voltage(), 0.0f);
    QCOMPARE(battery.current(), 0.0f);
}

void TestDeviceBehaviour::cleanupTestCase()
{
    // The connection goes first, while the peer it is connected to still exists.
    m_com.reset();
    m_peer.reset();
}

QTEST_GUILESS_MAIN(TestDeviceBehaviour)
#include "tst_devicebehaviour.moc"
