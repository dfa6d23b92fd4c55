#include "RetiredItems.h"

#include <QQuickItem>

void RetiredItems::retire(QQuickItem* item)
{
    item->setParentItem(nullptr);
    if (!m_batch) {
        m_batch = new QObject;
        m_batch->deleteLater();
    }
    item->setParent(m_batch);
}
