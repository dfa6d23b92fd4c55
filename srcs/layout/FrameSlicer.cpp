#include "FrameSlicer.h"

#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <utility>

namespace {

// The time spent making before a frame: a few times as long as the window took for everything else since the
// last slice, since each frame in between costs that time again, but never so long that the frame and its slice
// together keep the window waiting beyond frameBudgetNs. A slow frame (a large hall drawn by software) gets a
// long slice, so that the items come in a few frames; a fast one a short slice, so that frames keep coming.
constexpr qint64 sliceToRestRatio = 3;
constexpr qint64 frameBudgetNs = 150 * 1000 * 1000;
constexpr qint64 shortestSliceNs = 8 * 1000 * 1000;
// Made in any case: the items of a small document are there as soon as its entries are, however slow the machine.
constexpr int fewestInSlice = 32;

// The slicers all run on the window's thread.
QElapsedTimer& sliceClock()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock;
}

qint64 lastSliceEnd = 0;

} // namespace

FrameSlicer::FrameSlicer(QQuickItem& item, std::function<bool(QObject*)> make)
    : m_item(item)
    , m_make(std::move(make))
{
}

FrameSlicer::~FrameSlicer()
{
    QObject::disconnect(m_nextFrame);
}

void FrameSlicer::replace(const QVector<QObject*>& objects)
{
    clear();
    append(objects);
}

void FrameSlicer::append(const QVector<QObject*>& objects)
{
    tidyWhenGrown();
    // Grown by the vector's own steps: objects may come one at a time, and a reserve of the exact size would copy
    // the whole list each time.
    for (QObject* object : objects)
        m_waiting << object;
    // The first slice comes now, a short one: the document itself took this turn.
    lastSliceEnd = sliceClock().nsecsElapsed();
    QObject::disconnect(std::exchange(m_nextFrame, {}));
}

void FrameSlicer::clear()
{
    m_waiting.clear();
    m_next = 0;
    m_tidiedCount = 0;
}

// A window that draws no frames (minimised) takes no slices, while documents keep adding and deleting drawings: the
// list would keep every entry of every document. Tidied only after it has doubled, each entry costs the same however
// long the list.
void FrameSlicer::tidyWhenGrown()
{
    if (m_waiting.size() < 2 * m_tidiedCount)
        return;
    const auto gone = [](const QPointer<QObject>& object) { return !object; };
    m_waiting.erase(std::remove_if(m_waiting.begin() + m_next, m_waiting.end(), gone), m_waiting.end());
    m_waiting.remove(0, m_next);
    m_next = 0;
    m_tidiedCount = m_waiting.size();
}

int FrameSlicer::takeSlice()
{
    // One slice per frame: a polish asked for by the item itself waits like the slicer's own.
    if (m_nextFrame)
        return 0;
    const qint64 start = sliceClock().nsecsElapsed();
    const qint64 rest = start - lastSliceEnd;
    const qint64 end = start + std::max(shortestSliceNs, std::min(sliceToRestRatio * rest, frameBudgetNs - rest));
    int made = 0;
    while (m_next < m_waiting.size() && (made < fewestInSlice || sliceClock().nsecsElapsed() < end)) {
        QObject* object = m_waiting.at(m_next++);
        if (object && m_make(object))
            ++made;
    }
    if (m_next < m_waiting.size())
        askForNextSlice();
    else
        clear();
    lastSliceEnd = sliceClock().nsecsElapsed();
    return made;
}

// Once the window has synchronised the frame that takes this slice: asked for at once, the item's polish would run
// in that same frame, which then takes two slices (after a document, its own and the first of the polish) and holds
// the window up for both and for the synchronisation of twice as many new items.
void FrameSlicer::askForNextSlice()
{
    QQuickWindow* window = m_item.window();
    if (!window) {
        QMetaObject::invokeMethod(&m_item, [item = &m_item] { item->polish(); }, Qt::QueuedConnection);
        return;
    }
    if (!m_nextFrame) {
        m_nextFrame = QObject::connect(
            window, &QQuickWindow::afterSynchronizing, &m_item,
            [this] {
                QObject::disconnect(std::exchange(m_nextFrame, {}));
                m_item.polish();
            },
            Qt::QueuedConnection);
    }
    // A slice that made nothing shown changed nothing for the window to draw.
    window->update();
}
