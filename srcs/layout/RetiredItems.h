#pragma once

#include <QObject>
#include <QPointer>

class QQuickItem;

/// Map items taken off the map, deleted together once control is back in the event loop: an item may be in the
/// middle of its own event when its entry goes, and one deferred delete for all the items a document removes costs
/// far less than one each, which wakes the event loop once per item.
class RetiredItems
{
public:
    /// Takes the item off the map now and deletes it with the others retired in this turn.
    void retire(QQuickItem* item);

private:
    // Holds this turn's items as its children, deleted with it.
    QPointer<QObject> m_batch;
};
