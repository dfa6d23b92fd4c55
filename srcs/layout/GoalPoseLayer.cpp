/*
 * Hands the container's goal poses to the marker layer once the component is complete and again on
 * each count change, and makes the marker for each. The container must exist before the layer,
 * since the constructor alone connects to it.
 */
#include "GoalPoseLayer.h"

#include "GoalPoseContainer.h"
#include "GoalPoseMarker.h"

GoalPoseLayer::GoalPoseLayer(QQuickItem* parent)
    : EntryMarkerLayer(parent)
{
    if (GoalPoseContainer::_impl)
        connect(GoalPoseContainer::_impl, &GoalPoseContainer::countChanged, this, &GoalPoseLayer::takeEntries);
}

QVector<QObject*> GoalPoseLayer::entries() const
{
    QVector<QObject*> goalPoses;
    if (GoalPoseContainer::_impl) {
        for (GoalPose* goalPose : GoalPoseContainer::_impl->allGoalPoses())
            goalPoses << goalPose;
    }
    return goalPoses;
}

EntryMarker* GoalPoseLayer::makeMarker(QObject* entry)
{
    // The cast holds because entries() lists nothing but goal poses.
    auto* goalPose = static_cast<GoalPose*>(entry);
    auto* marker = new GoalPoseMarker(*this, goalPose);
    goalPose->setQmlObj(marker);
    return marker;
}

void GoalPoseLayer::componentComplete()
{
    EntryMarkerLayer::componentComplete();
    takeEntries();
}
