#include "PathStatusLayer.h"

#include "MapViewCuller.h"
#include "PathStatus.h"
#include "PathStatusData.h"
#include "PathStatusNodeItem.h"

#include <QQmlComponent>
#include <QQuickWindow>

PathStatusLayer::PathStatusLayer(QQuickItem* parent)
    : QQuickItem(parent)
    , m_slicer(*this, [this](QObject* point) { return addItem(static_cast<PathStatusData*>(point)); })
{
}

void PathStatusLayer::setPathStatus(PathStatus* pathStatus)
{
    if (m_pathStatus == pathStatus)
        return;
    if (m_pathStatus)
        disconnect(m_pathStatus, nullptr, this, nullptr);
    m_pathStatus = pathStatus;
    if (m_pathStatus) {
        connect(m_pathStatus, &PathStatus::layoutChanged, this, &PathStatusLayer::showLayout);
        showLayout(m_pathStatus->layout());
    }
    emit pathStatusChanged();
}

void PathStatusLayer::setCuller(MapViewCuller* culler)
{
    if (m_culler == culler)
        return;
    m_culler = culler;
    emit cullerChanged();
}

void PathStatusLayer::setLabelComponent(QQmlComponent* component)
{
    if (m_labelComponent == component)
        return;
    m_labelComponent = component;
    updateLabels();
    emit labelComponentChanged();
}

void PathStatusLayer::setLabelsShown(bool shown)
{
    if (m_labelsShown == shown)
        return;
    m_labelsShown = shown;
    updateLabels();
    emit labelsShownChanged();
}

void PathStatusLayer::place(QQuickItem* item) const
{
    if (m_culler)
        m_culler->place(item);
}

void PathStatusLayer::showLayout(const QVariantList& layout)
{
    QVector<QObject*> waiting;
    for (const QVariant& entry : layout) {
        auto* point = entry.value<PathStatusData*>();
        if (point && !m_items.contains(point))
            waiting << point;
    }
    // The points still waiting from the layout before are among these, or gone.
    m_slicer.replace(waiting);
    m_slicer.takeSlice();
}

void PathStatusLayer::updatePolish()
{
    m_slicer.takeSlice();
}

bool PathStatusLayer::addItem(PathStatusData* point)
{
    if (m_items.contains(point))
        return false;
    auto* item = new PathStatusNodeItem(point, this);
    m_items.insert(point, item);
    connect(point, &PathStatusData::xChanged, item, &PathStatusNodeItem::showPoint);
    connect(point, &PathStatusData::yChanged, item, &PathStatusNodeItem::showPoint);
    connect(point, &PathStatusData::statusChanged, item, &PathStatusNodeItem::showPoint);
    connect(point, &PathStatusData::removed, this, [this, point] { removeItem(point); });
    if (m_labelsShown)
        addLabel(item);
    return true;
}

void PathStatusLayer::removeItem(PathStatusData* point)
{
    delete m_items.take(point);
}

void PathStatusLayer::updateLabels()
{
    for (PathStatusNodeItem* item : qAsConst(m_items)) {
        // The label is the item's only child.
        const QList<QQuickItem*> labels = item->childItems();
        if (m_labelsShown && labels.isEmpty())
            addLabel(item);
        else if (!m_labelsShown)
            qDeleteAll(labels);
    }
}

void PathStatusLayer::addLabel(PathStatusNodeItem* item) const
{
    if (!m_labelComponent || !m_labelComponent->creationContext())
        return;
    QObject* made = m_labelComponent->beginCreate(m_labelComponent->creationContext());
    auto* label = qobject_cast<QQuickItem*>(made);
    if (!label) {
        delete made;
        return;
    }
    label->setParentItem(item);
    label->setParent(item);
    m_labelComponent->completeCreate();
}
