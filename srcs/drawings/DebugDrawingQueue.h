#pragma once

#include "DebugObject.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <functional>

/// Hands new drawings to the layer a slice per turn of the event loop, with frames drawn in between: a document of
/// thousands of drawings never blocks the window for long, and a small one is taken at once. A drawing deleted while
/// it waits is skipped.
class DebugDrawingQueue : public QObject
{
    Q_OBJECT
public:
    /// Drawings taken in any turn, however long they take; then more while the slice lasts.
    static constexpr int sliceDrawings = 256;
    static constexpr int sliceMs = 50;

    explicit DebugDrawingQueue(std::function<void(DebugObject*)> take, QObject* parent = nullptr);

    void add(DebugObject* drawing);
    int waiting() const { return int(m_waiting.size()); }

private:
    bool sliceLeft();
    void nextTurn();

    const std::function<void(DebugObject*)> m_take;
    std::deque<QPointer<DebugObject>> m_waiting;
    QElapsedTimer m_slice;
    int m_takenThisTurn = 0;
    QTimer m_turns;
};
