/*
 * Runs Pose objects against a simulated robot over one real connection. The test functions run in
 * declaration order and share state: the first one creates the peer, the connection and the
 * witness reader, the later ones reuse them, and cleanupTestCase takes them down. A published pose
 * first reaches the connection's worker, which publishAndWait observes through the witness;
 * readingsEvent is then expected once processEvents is called on the connection. Sequence numbers
 * rise from 1 to 8 across the tests, so each wait can tell its own pose from the one before.
 */
#include "api2test_support.h"

#include "tiv_korvella_api2_KorvellaException.h"
#include "tiv_korvella_api2_Pose.h"
#include "tivtest_robotpeer.h"

#include <QtTest>

#include <memory>

using namespace api2test;

namespace {

const QString clientName = QStringLiteral("pose");

class RecordingPose : public Pose
{
public:
    using Pose::Pose;
    void readingsEvent(double x, double y, double phi, double errx, double erry, double errphi,
                       unsigned int sequence) override
    {
        // The sequence goes in as a seventh double, so that one vector comparison covers a whole
        // reading; a double holds a 32-bit unsigned value exactly.
        events << QVector<double>{x, y, phi, errx, erry, errphi, static_cast<double>(sequence)};
    }
    QList<QVector<double>> events;
};

} // namespace

class TestPose : public QObject
{
    Q_OBJECT

private slots:
    void aPoseCreatedBeforeItsConnectionStaysSilentUntilRebound();
    void readingsGiveTheLatestPose();
    void readingsSkipNullPointers();
    void setComIdToNullUnbinds();
    void setComIdToAnUnknownConnectionThrowsAndStaysUnbound();
    void twoPosesBothReceiveAndTheLastOneSwitchesOff();
    void destroyingAPoseOfAnEndedConnectionIsSilent();
    void cleanupTestCase();

private:
    // Publishes a pose and returns once the connection's worker stored it, without pumping.
    bool publishAndWait(double x, unsigned int sequence);

    std::unique_ptr<tivtest::RobotPeer> m_peer;
    std::unique_ptr<RecordingCom> m_com;
    Journal m_journal;
    // Declared after m_journal, which it was constructed with, so it is destroyed before the
    // journal.
    std::unique_ptr<PoseRecorder> m_witness;
};

// Needs the witness to be registered with the worker, since its last sequence is the sign of
// arrival. Pass a sequence that differs from the previous one, or the wait ends at once on the old
// pose. Gives false when publishing fails or nothing arrives within ten seconds.
bool TestPose::publishAndWait(double x, unsigned int sequence)
{
    if (!m_peer->publishPose(x, 2.0, 0.5, 0.1, 0.2, 0.3, sequence))
        return false;
    QElapsedTimer timer;
    timer.start();
    while (m_witness->lastSequence.loadAcquire() != static_cast<int>(sequence) && timer.elapsed() < 10000)
        QTest::qWait(5);
    return m_witness->lastSequence.loadAcquire() == static_cast<int>(sequence);
}

void TestPose::aPoseCreatedBeforeItsConnectionStaysSilentUntilRebound()
{
    // Connection 1 does not exist yet.
    RecordingPose early;
    QCOMPARE(early.events.size(), 0);

    m_peer = std::make_unique<tivtest::RobotPeer>();
    m_com = std::make_unique<RecordingCom>(clientName.toLatin1().constData());
    QCOMPARE(m_com->id(), ComId(1));
    m_com->setAddress(m_peer->address().toLatin1().constData());
    QVERIFY(m_com->connectToServer(true));
    m_witness = std::make_unique<PoseRecorder>(m_journal);
    WorkerThread::instance(m_com->id())->addPoseReader(m_witness.get());

    QVERIFY(publishAndWait(1.0, 1));
    m_com->processEvents();
    QCOMPARE(early.events.size(), 0);

    early.setComId(m_com->id());
    QVERIFY(publishAndWait(2.0, 2));
    m_com->processEvents();
    // One event, not two: pose 1, published before the rebinding, is not delivered afterwards.
    QCOMPARE(early.events.size(), 1);
    QCOMPARE(early.events.first(), (QVector<double>{2.0, 2.0, 0.5, 0.1, 0.2, 0.3, 2.0}));
}

void TestPose::readingsGiveTheLatestPose()
{
    RecordingPose pose(m_com->id());
    QVERIFY(publishAndWait(3.0, 3));
    double x = 0, y = 0, phi = 0, errx = 0, erry = 0, errphi = 0;
    unsigned int sequence = 0;
    // No processEvents comes before this call: readings has to give the stored pose without an
    // event having been delivered.
    pose.readings(&x, &y, &phi, &errx, &erry, &errphi, &sequence);
    QCOMPARE((QVector<double>{x, y, phi, errx, erry, errphi, static_cast<double>(sequence)}),
             (QVector<double>{3.0, 2.0, 0.5, 0.1, 0.2, 0.3, 3.0}));
}

void TestPose::readingsSkipNullPointers()
{
    RecordingPose pose(m_com->id());
    QVERIFY(publishAndWait(4.0, 4));
    double x = 0, y = 0, phi = 0;
    pose.readings(&x, &y, &phi, nullptr, nullptr, nullptr, nullptr);
    QCOMPARE((QVector<double>{x, y, phi}), (QVector<double>{4.0, 2.0, 0.5}));
}

void TestPose::setComIdToNullUnbinds()
{
    RecordingPose pose(m_com->id());
    pose.setComId(ComId::null());
    // The wait proves that the pose did reach the worker, so the zero count below cannot come from
    // a late message.
    QVERIFY(publishAndWait(5.0, 5));
    m_com->processEvents();
    QCOMPARE(pose.events.size(), 0);
}

void TestPose::setComIdToAnUnknownConnectionThrowsAndStaysUnbound()
{
    RecordingPose pose(m_com->id());
    QString thrown;
    try {
        pose.setComId(ComId(99));
    } catch (const KorvellaException& exception) {
        thrown = QString::fromLatin1(exception.what());
    }
    QCOMPARE(thrown, QStringLiteral("Invalid comID"));
    QVERIFY(publishAndWait(6.0, 6));
    m_com->processEvents();
    // The pose was bound to a working connection before the failed call, so zero events shows that
    // the old binding is given up too.
    QCOMPARE(pose.events.size(), 0);
}

void TestPose::twoPosesBothReceiveAndTheLastOneSwitchesOff()
{
    // The witness keeps "pose" on; take it out so that the two devices alone decide.
    WorkerThread* const worker = WorkerThread::instance(m_com->id());
    TopicWatch watch(m_peer->peerServer(), clientName);
    worker->removePoseReader(m_witness.get());
    auto first = std::make_unique<RecordingPose>(m_com->id());
    auto second = std::make_unique<RecordingPose>(m_com->id());
    const QStringList offAndOn{"-tiv_korvella_rpc_pose", "+tiv_korvella_rpc_pose"};
    // Removing the witness empties the topic (off), the first pose fills it again (on), and the
    // second changes nothing.
    QTRY_COMPARE(watch.changes(), offAndOn);
    // publishAndWait polls the witness, so it has to be back before the next publish.
    worker->addPoseReader(m_witness.get());

    QVERIFY(publishAndWait(7.0, 7));
    m_com->processEvents();
    QCOMPARE(first->events.size(), 1);
    QCOMPARE(second->events.size(), 1);

    // Removing one keeps the topic on for the other.
    first.reset();
    QVERIFY(publishAndWait(8.0, 8));
    m_com->processEvents();
    QCOMPARE(second->events.size(), 2);

    worker->removePoseReader(m_witness.get());
    second.reset();
    QTRY_COMPARE(watch.changes(), offAndOn + QStringList{"-tiv_korvella_rpc_pose"});
    // Added again only after the list was compared, as this switches the topic on and would append
    // another entry.
    worker->addPoseReader(m_witness.get());
}

void TestPose::destroyingAPoseOfAnEndedConnectionIsSilent()
{
    auto connection = std::make_unique<RecordingCom>();
    auto pose = std::make_unique<RecordingPose>(connection->id());
    connection.reset();
    // Neither throws nor blocks.
    pose.reset();
}

void TestPose::cleanupTestCase()
{
    // The worker was handed a raw pointer, so the witness is taken out while the connection still
    // exists and deleted only after it.
    WorkerThread::instance(m_com->id())->removePoseReader(m_witness.get());
    m_com.reset();
    m_witness.reset();
    m_peer.reset();
}

QTEST_GUILESS_MAIN(TestPose)
#include "tst_pose.moc"
