#include <QtTest>

#include "tiv/rpc/client/tiv_rpc_client_LatestDeliveries.h"
#include "tiv/rpc/tiv_rpc_TopicListener.h"
#include "tiv/rpc/tiv_rpc_serialization_Primitive.h"

#include <memory>
#include <vector>

using tiv::rpc::ClientInfo;
using tiv::rpc::ErrorCode;
using tiv::rpc::client::LatestDeliveries;
using tiv::rpc::serialization::Primitive;

namespace {

/// Records the values its listener adapter hands over.
class Recorder
{
public:
    void listen(const Primitive<int> &value, const ClientInfo &, ErrorCode) { received.append(value.value); }

    QSharedPointer<tiv::rpc::TopicListenerBase> listener()
    {
        return QSharedPointer<tiv::rpc::detail::TopicListener<Recorder, Primitive<int>>>::create(this,
                                                                                                 &Recorder::listen);
    }

    QList<int> received;
};

/// Values added to the deliveries, and their events in the order they were posted.
class Arrivals
{
public:
    explicit Arrivals(Recorder &recorder) : m_listener(recorder.listener()) {}

    /// The payload, so that a test can watch whether it is still held.
    QSharedPointer<Primitive<int>> add(quint32 channel, int value)
    {
        const auto payload = QSharedPointer<Primitive<int>>::create(value);
        m_events.emplace_back(deliveries.add(channel, {m_listener, payload, ClientInfo(), tiv::rpc::NoError}));
        return payload;
    }

    /// Handles the posted events in order, as the client's thread does.
    void deliverAll()
    {
        for (const auto &event : m_events) {
            QCOMPARE(event->type(), LatestDeliveries::Event::Type);
            deliveries.deliver(static_cast<const LatestDeliveries::Event &>(*event));
        }
        m_events.clear();
    }

    LatestDeliveries deliveries;

private:
    QSharedPointer<tiv::rpc::TopicListenerBase> m_listener;
    std::vector<std::unique_ptr<QEvent>> m_events;
};

} // namespace

class tst_LatestDeliveries : public QObject
{
    Q_OBJECT

private slots:
    void listenerThatKeepsUpGetsEveryValue();
    void listenerThatFallsBehindGetsTheNewest_data();
    void listenerThatFallsBehindGetsTheNewest();
    void pushedOutValuesAreReleasedAtOnce();
};

void tst_LatestDeliveries::listenerThatKeepsUpGetsEveryValue()
{
    Recorder recorder;
    Arrivals arrivals(recorder);
    for (int value = 1; value <= 5; ++value) {
        arrivals.add(3, value);
        arrivals.deliverAll();
    }
    QCOMPARE(recorder.received, QList<int>({1, 2, 3, 4, 5}));
}

void tst_LatestDeliveries::listenerThatFallsBehindGetsTheNewest_data()
{
    QTest::addColumn<QList<quint32>>("channels");
    QTest::addColumn<QList<int>>("delivered");

    // Value i (from 1) arrives on channels[i - 1]; at most two per channel wait.
    QTest::newRow("two waiting: both") << QList<quint32>{3, 3} << QList<int>{1, 2};
    QTest::newRow("five waiting: the newest two") << QList<quint32>{3, 3, 3, 3, 3} << QList<int>{4, 5};
    // Channels are counted apart, and what is delivered keeps the order of arrival.
    QTest::newRow("two channels") << QList<quint32>{3, 4, 3, 4, 3} << QList<int>{2, 3, 4, 5};
}

void tst_LatestDeliveries::listenerThatFallsBehindGetsTheNewest()
{
    QFETCH(QList<quint32>, channels);
    QFETCH(QList<int>, delivered);
    Recorder recorder;
    Arrivals arrivals(recorder);
    for (int i = 0; i < channels.size(); ++i)
        arrivals.add(channels.at(i), i + 1);
    arrivals.deliverAll();
    QCOMPARE(recorder.received, delivered);

    // Nothing of the earlier values lingers: the next value is delivered alone.
    arrivals.add(channels.first(), 100);
    arrivals.deliverAll();
    QCOMPARE(recorder.received.last(), 100);
    QCOMPARE(recorder.received.size(), delivered.size() + 1);
}

void tst_LatestDeliveries::pushedOutValuesAreReleasedAtOnce()
{
    Recorder recorder;
    Arrivals arrivals(recorder);
    const QWeakPointer<Primitive<int>> first = arrivals.add(3, 1).toWeakRef();
    const QWeakPointer<Primitive<int>> second = arrivals.add(3, 2).toWeakRef();
    QVERIFY(!first.isNull());
    arrivals.add(3, 3);
    // Its event is still queued, but the payload is gone: a slow listener does not make memory grow.
    QVERIFY(first.isNull());
    QVERIFY(!second.isNull());
    arrivals.deliverAll();
    QCOMPARE(recorder.received, QList<int>({2, 3}));
}

QTEST_GUILESS_MAIN(tst_LatestDeliveries)
#include "tst_latestdeliveries.moc"
