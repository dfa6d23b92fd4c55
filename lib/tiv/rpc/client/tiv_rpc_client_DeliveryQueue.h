#pragma once

#include <QEvent>
#include <QMutex>

#include <deque>
#include <memory>

namespace tiv {
namespace rpc {
namespace client {

/// Deliveries (topic values, call results) on their way to the thread that calls listeners and notifiers, in
/// the order they were added. One posted wake-up takes every delivery that waits, so a burst of values costs
/// that thread one wake-up instead of one per value.
class DeliveryQueue
{
public:
    /// Posted to the receiving object while deliveries wait.
    class WakeUpEvent : public QEvent
    {
    public:
        static constexpr QEvent::Type Type = QEvent::Type(1007);
        WakeUpEvent() : QEvent(Type) {}
    };

    /// Takes the delivery; returns the wake-up event to post, or null when one is on its way. Any thread.
    QEvent *add(QEvent *delivery);
    /// A wake-up arrived: deliveries added from now on post a new one, so a listener that runs a nested event
    /// loop still gets later values (taken from the front, they keep their order).
    void wakeUpArrived();
    /// The oldest waiting delivery; null when none waits. Only in the receiving thread.
    std::unique_ptr<QEvent> take();

private:
    QMutex m_lock;
    std::deque<std::unique_ptr<QEvent>> m_waiting;
    bool m_wakeUpPending = false;
    // What the receiving thread took from the waiting ones in one go, under one lock instead of one per
    // delivery. A nested wake-up takes from it before it takes more, so the order holds.
    std::deque<std::unique_ptr<QEvent>> m_taken;
};

} // namespace client
} // namespace rpc
} // namespace tiv
