#include "RetiredItems.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <list>

namespace {

// A window that draws no frames (hidden, minimised) still lets its retired items go after this long.
const int undrawnWindowDelayMs = 1000;

// The items of one deletion, in a linked list rather than an array or the QObject child list: while a document's
// entries are being deleted, every large allocation first sorts out all the small blocks just freed, so a list grown
// by reallocation cost as much again as the rest of the retiring.
class RetiredBatch : public QObject
{
public:
    ~RetiredBatch() override
    {
        for (QQuickItem* item : m_items)
            delete item;
    }

    void add(QQuickItem* item) { m_items.push_back(item); }

private:
    std::list<QQuickItem*> m_items;
};

} // namespace

void RetiredItems::retire(QQuickItem* item)
{
    auto* batch = static_cast<RetiredBatch*>(m_batch.data());
    if (!batch) {
        batch = new RetiredBatch;
        m_batch = batch;
        if (QQuickWindow* window = item->window()) {
            QObject::connect(window, &QQuickWindow::afterSynchronizing, batch, &QObject::deleteLater,
                             Qt::QueuedConnection);
            QTimer::singleShot(undrawnWindowDelayMs, batch, &QObject::deleteLater);
        } else {
            batch->deleteLater();
        }
    }
    item->setParentItem(nullptr);
    // Its owner may go before the batch does. Without an owner, an item a script was once handed would be the
    // script engine's to delete.
    item->setParent(nullptr);
    if (QQmlEngine::objectOwnership(item) == QQmlEngine::JavaScriptOwnership)
        QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    batch->add(item);
}
