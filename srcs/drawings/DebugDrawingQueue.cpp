/*
 * Passes drawings on in the order they were added, at once while the current slice has room and
 * otherwise from a queue that a zero-interval timer works off turn by turn.
 */
#include "DebugDrawingQueue.h"

DebugDrawingQueue::DebugDrawingQueue(std::function<void(DebugObject*)> take, QObject* parent)
    : QObject(parent)
    , m_take(std::move(take))
{
    m_turns.setSingleShot(true);
    m_turns.setInterval(0);
    connect(&m_turns, &QTimer::timeout, this, &DebugDrawingQueue::nextTurn);
}

void DebugDrawingQueue::add(DebugObject* drawing)
{
    // While others wait, a new drawing must join the end of the queue, or it would overtake them.
    if (m_waiting.empty() && sliceLeft()) {
        m_take(drawing);
        return;
    }
    m_waiting.emplace_back(drawing);
    m_turns.start();
}

// The slice opens with the first drawing of a turn; the timer marks the next turn.
bool DebugDrawingQueue::sliceLeft()
{
    if (!m_slice.isValid()) {
        m_slice.start();
        m_takenThisTurn = 0;
        m_turns.start();
    }
    // Both limits must be reached to end the slice: 300 drawings taken in 20 ms go on, and so do
    // 100 taken in 80 ms.
    if (m_takenThisTurn >= sliceDrawings && m_slice.elapsed() >= sliceMs)
        return false;
    ++m_takenThisTurn;
    return true;
}

void DebugDrawingQueue::nextTurn()
{
    m_slice.invalidate();
    while (!m_waiting.empty() && sliceLeft()) {
        const QPointer<DebugObject> drawing = m_waiting.front();
        m_waiting.pop_front();
        if (drawing)
            m_take(drawing);
    }
    if (!m_waiting.empty())
        m_turns.start();
}
