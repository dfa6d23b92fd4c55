#include <QtTest>

#include "tiv/rpc/client/tiv_rpc_client_PublishSlots.h"
#include "tiv/rpc/tiv_rpc_serialization_Primitive.h"
#include "tiv/rpc/tiv_rpc_serialization_Serializer.h"

using tiv::rpc::client::PublishSlots;
using tiv::rpc::serialization::Primitive;

namespace {

PublishSlots::Value value(int number)
{
    return QSharedPointer<const Primitive<int>>::create(number);
}

/// The numbers of the values taken, in the order taken.
QList<int> numbers(const QVector<PublishSlots::Value> &values)
{
    QList<int> result;
    for (const PublishSlots::Value &taken : values)
        result.append(static_cast<const Primitive<int> &>(*taken).value);
    return result;
}

} // namespace

// The publish slots decide which topic values go to the serializer and when the next job of a channel must be
// scheduled; a wrong answer either piles values up, sends stale ones, or leaves the newest value behind.
class tst_PublishSlots : public QObject
{
    Q_OBJECT
private slots:
    void waitingValuesWhileScheduled_data();
    void waitingValuesWhileScheduled();
    void valuesPublishedDuringAJobLeaveAfterIt_data();
    void valuesPublishedDuringAJobLeaveAfterIt();
    void nextJobWaitsForEveryValueInFlight();
    void channelsAreScheduledIndependently();
    void droppedValuesDoNotLeave();
    void resetForgetsValuesInFlight();
    void newestValueLeavesUnderConcurrentPublishing();
    void publisherThreadTakesSmallValuesOfAnIdleConnection_data();
    void publisherThreadTakesSmallValuesOfAnIdleConnection();
    void claimedValueHoldsBackLaterValues();
};

void tst_PublishSlots::waitingValuesWhileScheduled_data()
{
    QTest::addColumn<bool>("enqueued");
    QTest::addColumn<QList<int>>("taken");
    QTest::newRow("latest-value: only the newest") << false << QList<int>{3};
    QTest::newRow("enqueued: every value in order") << true << QList<int>({1, 2, 3});
}

void tst_PublishSlots::waitingValuesWhileScheduled()
{
    QFETCH(bool, enqueued);
    QFETCH(QList<int>, taken);
    PublishSlots waiting;
    // Only the first value asks for a job; the others find it scheduled.
    QVERIFY(waiting.put(5, value(1), enqueued));
    QVERIFY(!waiting.put(5, value(2), enqueued));
    QVERIFY(!waiting.put(5, value(3), enqueued));
    QCOMPARE(numbers(waiting.take(5)), taken);
    QVERIFY(!waiting.finished(5, taken.size()));
    // Idle again: the next value asks for a job.
    QVERIFY(waiting.put(5, value(4), enqueued));
    QCOMPARE(numbers(waiting.take(5)), QList<int>{4});
}

void tst_PublishSlots::valuesPublishedDuringAJobLeaveAfterIt_data()
{
    QTest::addColumn<bool>("enqueued");
    QTest::addColumn<QList<int>>("second");
    QTest::newRow("latest-value") << false << QList<int>{3};
    QTest::newRow("enqueued") << true << QList<int>({2, 3});
}

void tst_PublishSlots::valuesPublishedDuringAJobLeaveAfterIt()
{
    QFETCH(bool, enqueued);
    QFETCH(QList<int>, second);
    PublishSlots waiting;
    QVERIFY(waiting.put(5, value(1), enqueued));
    QCOMPARE(numbers(waiting.take(5)), QList<int>{1});
    // While the job runs, no second job of the channel may start, but its end must start one.
    QVERIFY(!waiting.put(5, value(2), enqueued));
    QVERIFY(!waiting.put(5, value(3), enqueued));
    QVERIFY(waiting.finished(5));
    QCOMPARE(numbers(waiting.take(5)), second);
    QVERIFY(!waiting.finished(5, second.size()));
    QVERIFY(waiting.take(5).isEmpty());
}

void tst_PublishSlots::nextJobWaitsForEveryValueInFlight()
{
    // A multi-threaded serializer reports the values of one job one by one.
    PublishSlots waiting;
    QVERIFY(waiting.put(18, value(1), true));
    QVERIFY(!waiting.put(18, value(2), true));
    QCOMPARE(numbers(waiting.take(18)), QList<int>({1, 2}));
    QVERIFY(!waiting.put(18, value(3), true));
    QVERIFY(!waiting.finished(18));
    QVERIFY(waiting.finished(18));
    QCOMPARE(numbers(waiting.take(18)), QList<int>{3});
}

void tst_PublishSlots::channelsAreScheduledIndependently()
{
    PublishSlots waiting;
    QVERIFY(waiting.put(1, value(1), false));
    QVERIFY(waiting.put(2, value(2), false));
    QCOMPARE(numbers(waiting.take(1)), QList<int>{1});
    QVERIFY(!waiting.put(2, value(3), false));
    QVERIFY(waiting.put(3, value(4), true));
    QCOMPARE(numbers(waiting.take(2)), QList<int>{3});
    QCOMPARE(numbers(waiting.take(3)), QList<int>{4});
    QVERIFY(waiting.take(7).isEmpty());
    QVERIFY(!waiting.finished(7)); // a channel never published on
}

void tst_PublishSlots::droppedValuesDoNotLeave()
{
    PublishSlots waiting;
    // Dropped while a job is scheduled: the job finds nothing, or only what came after the drop.
    QVERIFY(waiting.put(5, value(1), true));
    waiting.dropWaiting();
    QVERIFY(!waiting.put(5, value(2), true));
    QCOMPARE(numbers(waiting.take(5)), QList<int>{2});

    // Dropped while a job is in flight: its end starts nothing, and the channel is idle afterwards.
    QVERIFY(!waiting.put(5, value(3), true));
    waiting.dropWaiting();
    QVERIFY(!waiting.finished(5));
    QVERIFY(waiting.put(5, value(4), false));
    QCOMPARE(numbers(waiting.take(5)), QList<int>{4});
}

void tst_PublishSlots::resetForgetsValuesInFlight()
{
    PublishSlots waiting;
    QVERIFY(waiting.put(5, value(1), false));
    QCOMPARE(numbers(waiting.take(5)), QList<int>{1});
    QVERIFY(!waiting.put(5, value(2), false));
    // The job in flight will never report: the channel must not wait for it.
    waiting.reset();
    QVERIFY(waiting.put(5, value(3), false));
    // A scheduled job stays scheduled: its event is still on its way.
    waiting.reset();
    QVERIFY(!waiting.put(5, value(4), false));
    QCOMPARE(numbers(waiting.take(5)), QList<int>{4});
}

void tst_PublishSlots::newestValueLeavesUnderConcurrentPublishing()
{
    // A publisher thread floods a latest-value channel while this thread runs the jobs as the engine does.
    PublishSlots waiting;
    constexpr int count = 200000;
    QAtomicInt scheduled{0};
    std::unique_ptr<QThread> publisher(QThread::create([&] {
        for (int i = 0; i < count; ++i) {
            if (waiting.put(5, value(i), false))
                scheduled.fetchAndAddOrdered(1);
        }
    }));
    publisher->start();
    QList<int> taken;
    int mostTaken = 0;
    auto runJob = [&] {
        const QVector<PublishSlots::Value> values = waiting.take(5);
        mostTaken = qMax(mostTaken, values.size());
        taken += numbers(values);
        return waiting.finished(5, values.size());
    };
    while (!publisher->isFinished() || scheduled.loadAcquire() > 0) {
        if (scheduled.loadAcquire() == 0) {
            QThread::yieldCurrentThread();
            continue;
        }
        scheduled.fetchAndAddOrdered(-1);
        // A job whose end asks for the next one runs it, as the engine does.
        while (runJob()) {
        }
    }
    publisher->wait();
    QCOMPARE(mostTaken, 1);
    QCOMPARE(taken.last(), count - 1);
    for (int i = 1; i < taken.size(); ++i)
        QVERIFY2(taken.at(i - 1) < taken.at(i), qPrintable(QStringLiteral("%1 after %2").arg(taken.at(i)).arg(taken.at(i - 1))));
}

namespace {
enum Other { Idle, ValueWaiting, JobScheduled, JobInFlight };
}
Q_DECLARE_METATYPE(Other)

void tst_PublishSlots::publisherThreadTakesSmallValuesOfAnIdleConnection_data()
{
    QTest::addColumn<int>("lastSize"); // of channel 5's last value; -1: none serialized yet
    QTest::addColumn<Other>("channel7");
    QTest::addColumn<bool>("claimed");
    const int limit = tiv::rpc::serialization::Serializer::publisherThreadLimit;
    QTest::newRow("small, all idle") << 64 << Idle << true;
    QTest::newRow("at the limit") << limit << Idle << true;
    QTest::newRow("above the limit") << limit + 1 << Idle << false;
    QTest::newRow("size not known yet") << -1 << Idle << false;
    // Whatever another channel has on its way was published before and must leave first.
    QTest::newRow("another channel has a value waiting") << 64 << ValueWaiting << false;
    QTest::newRow("another channel has a job scheduled") << 64 << JobScheduled << false;
    QTest::newRow("another channel has a job in flight") << 64 << JobInFlight << false;
}

void tst_PublishSlots::publisherThreadTakesSmallValuesOfAnIdleConnection()
{
    QFETCH(int, lastSize);
    QFETCH(Other, channel7);
    QFETCH(bool, claimed);
    PublishSlots waiting;
    if (lastSize >= 0)
        waiting.recordSize(5, lastSize);
    if (channel7 != Idle) {
        QVERIFY(waiting.put(7, value(1), true));
        if (channel7 == ValueWaiting)
            QVERIFY(!waiting.put(7, value(2), true)); // waits behind the scheduled job
        if (channel7 == JobInFlight)
            QCOMPARE(waiting.take(7).size(), 1);
    }
    QCOMPARE(waiting.claimForPublisherThread(5), claimed);
}

void tst_PublishSlots::claimedValueHoldsBackLaterValues()
{
    PublishSlots waiting;
    waiting.recordSize(5, 64);
    QVERIFY(waiting.claimForPublisherThread(5));
    // While the claimed value is serialized, nothing else goes the short way, and its channel's next value
    // waits for it.
    QVERIFY(!waiting.claimForPublisherThread(6));
    QVERIFY(!waiting.put(5, value(2), false));
    QVERIFY(waiting.finished(5));
    QCOMPARE(numbers(waiting.take(5)), QList<int>{2});
    QVERIFY(!waiting.finished(5));
    QVERIFY(!waiting.claimForPublisherThread(6)); // channel 6 has no size yet
    waiting.recordSize(6, 64);
    QVERIFY(waiting.claimForPublisherThread(6));
}

QTEST_GUILESS_MAIN(tst_PublishSlots)
#include "tst_publishslots.moc"
