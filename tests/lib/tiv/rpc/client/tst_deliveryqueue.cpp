#include <QtTest>

#include "tiv/rpc/client/tiv_rpc_client_DeliveryQueue.h"

#include <memory>

using tiv::rpc::client::DeliveryQueue;

namespace {

/// A delivery that only carries its number.
class Numbered : public QEvent
{
public:
    explicit Numbered(int number) : QEvent(QEvent::User), number(number) {}
    const int number;
};

int numberOf(const std::unique_ptr<QEvent> &delivery)
{
    return delivery ? static_cast<const Numbered &>(*delivery).number : -1;
}

} // namespace

class tst_DeliveryQueue : public QObject
{
    Q_OBJECT
private slots:
    void burstCostsOneWakeUpAndKeepsOrder();
    void additionsAfterTheWakeUpArrivedPostAnother();
};

void tst_DeliveryQueue::burstCostsOneWakeUpAndKeepsOrder()
{
    DeliveryQueue queue;
    std::unique_ptr<QEvent> wakeUp(queue.add(new Numbered(1)));
    QVERIFY(wakeUp);
    QCOMPARE(wakeUp->type(), DeliveryQueue::WakeUpEvent::Type);
    for (int number = 2; number <= 5; ++number)
        QVERIFY(!queue.add(new Numbered(number)));

    queue.wakeUpArrived();
    QList<int> taken;
    while (std::unique_ptr<QEvent> delivery = queue.take())
        taken.append(numberOf(delivery));
    QCOMPARE(taken, QList<int>({1, 2, 3, 4, 5}));
}

// A listener may run a nested event loop while it handles a value: a delivery added meanwhile must wake it,
// and the nested wake-up takes the older deliveries first.
void tst_DeliveryQueue::additionsAfterTheWakeUpArrivedPostAnother()
{
    DeliveryQueue queue;
    std::unique_ptr<QEvent> first(queue.add(new Numbered(1)));
    QVERIFY(!queue.add(new Numbered(2)));
    queue.wakeUpArrived();
    QCOMPARE(numberOf(queue.take()), 1);

    std::unique_ptr<QEvent> second(queue.add(new Numbered(3)));
    QVERIFY(second);
    QVERIFY(!queue.add(new Numbered(4)));
    queue.wakeUpArrived();
    QCOMPARE(numberOf(queue.take()), 2);
    QCOMPARE(numberOf(queue.take()), 3);
    QCOMPARE(numberOf(queue.take()), 4);
    QVERIFY(!queue.take());
}

QTEST_GUILESS_MAIN(tst_DeliveryQueue)
#include "tst_deliveryqueue.moc"
