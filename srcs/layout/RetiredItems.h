#pragma once

#include <QPointer>

class QQuickItem;

/// Map items taken off the map, deleted together once the window has synchronised the frame without them: an item
/// may be in the middle of its own event when its entry goes; one deletion for all the items a document removes
/// costs far less than one each, which wakes the event loop once per item; and deleting thousands of items before
/// that frame would hold back the picture that shows them gone.
class RetiredItems
{
public:
    /// Takes the item off the map now and deletes it, with the others retired meanwhile, once the window has
    /// synchronised its next frame.
    void retire(QQuickItem* item);

private:
    // Owns the items retired since the last deletion.
    QPointer<QObject> m_batch;
};
