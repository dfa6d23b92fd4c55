#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QVector>

#include <functional>

class QQuickItem;

/// Hands waiting objects to a maker a slice per frame of an item's window: what does not fit into this slice
/// waits for the item's polish before the frame after the one that takes this slice, so that a document of
/// thousands of entries never blocks the window. An object deleted while it waits is skipped. All slicers share
/// one budget: a slice is measured against what the window took for everything else since any slicer's last
/// slice, so that two layers filling at once do not each count the other's slice as the window's work and grow
/// their slices without end.
class FrameSlicer
{
public:
    /// `make` takes one object and tells whether it made something for it.
    FrameSlicer(QQuickItem& item, std::function<bool(QObject*)> make);
    ~FrameSlicer();

    /// The objects wait instead of those waiting so far.
    void replace(const QVector<QObject*>& objects);
    /// The objects wait after those waiting so far.
    void append(const QVector<QObject*>& objects);
    void clear();
    /// How many entries the waiting list holds, those taken or deleted since it was last tidied included.
    int listedCount() const { return m_waiting.size(); }
    /// Takes the objects that fit into this slice and asks for the next one while some still wait; how many
    /// made something. The item calls it from its polish, and once right after objects came; between a slice and
    /// the synchronisation of the frame that takes it, no other slice is taken.
    int takeSlice();

private:
    /// Asks for the item's polish before the frame after the next one is synchronised.
    void askForNextSlice();
    /// Drops the entries taken and those whose object has gone, once the list has doubled since it was last tidied.
    void tidyWhenGrown();

    QQuickItem& m_item;
    const std::function<bool(QObject*)> m_make;
    QVector<QPointer<QObject>> m_waiting;
    int m_next = 0;
    int m_tidiedCount = 0;
    QMetaObject::Connection m_nextFrame;
};
