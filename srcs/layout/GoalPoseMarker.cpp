/*
 * Draws one goal pose and keeps the item in step with it. The goal pose calls entryChanged: a pose
 * change runs place(), which moves and turns the item and then tells the linked stations, while
 * other changes only ask for a redraw. A list keeps the stations' order and a hash keeps each
 * one's iterator into it, so both must change together.
 */
#include "GoalPoseMarker.h"

#include "EntryMarkerLayer.h"
#include "GoalPose.h"
#include "MapPictures.h"
#include "MapScene.h"
#include "StationMarker.h"

#include <QSGImageNode>
#include <QSGOpacityNode>
#include <QSGTransformNode>

#include <utility>

namespace {

constexpr qreal side = 80;
// The marker's strip holds three frames of 200 by 201 pixels, the charging sign's six of 96 by 160.
constexpr int markerFrames = 3;
constexpr int chargingFrames = 6;
constexpr qreal signOpacity = 0.8;

} // namespace

GoalPoseMarker::GoalPoseMarker(EntryMarkerLayer& layer, GoalPose* goalPose)
    : EntryMarker(layer, goalPose)
    , m_goalPose(goalPose)
{
    setObjectName(QStringLiteral("goalPose"));
    setSize(QSizeF(side, side));
    // Ids of zero or below get an empty label.
    setLabel(goalPose->id() > 0 ? QString::number(goalPose->id()) : QString());
    goalPose->setWatcher(this);
    place();
}

GoalPoseMarker::~GoalPoseMarker()
{
    // The goal pose may outlive its marker and would otherwise go on calling it.
    if (m_goalPose)
        m_goalPose->setWatcher(nullptr);
    // Both collections are emptied before the stations are told, so a station that answers with
    // unlinkStation finds no entry and cannot alter the list being walked.
    m_stationPlaces.clear();
    for (StationMarker* station : std::exchange(m_stations, {}))
        station->dockingPoseMarkerGone();
}

QQuickItem* GoalPoseMarker::stationItem() const
{
    return m_stations.empty() ? nullptr : m_stations.back();
}

void GoalPoseMarker::linkStation(StationMarker* station)
{
    // Linking again keeps the station's first place in the order.
    if (m_stationPlaces.contains(station))
        return;
    m_stationPlaces.insert(station, m_stations.insert(m_stations.end(), station));
    emit stationItemChanged();
}

void GoalPoseMarker::unlinkStation(StationMarker* station)
{
    const auto place = m_stationPlaces.find(station);
    if (place == m_stationPlaces.end())
        return;
    // Must be read before the erase. With A and then B linked, stationItem() gives B: unlinking A
    // changes nothing there, unlinking B signals and brings back A.
    const bool wasLast = station == m_stations.back();
    m_stations.erase(place.value());
    m_stationPlaces.erase(place);
    if (wasLast)
        emit stationItemChanged();
}

void GoalPoseMarker::entryChanged(Change change)
{
    if (change == Change::Pose)
        place();
    else
        update();
}

void GoalPoseMarker::place()
{
    const Pose* pose = m_goalPose->pose();
    // An item's position is its top left corner, so half the side is taken off to centre it on the
    // pose: scene point (100, 60) gives (60, 20).
    setPosition(MapScene::point(pose->x(), pose->y()) - QPointF(side / 2, side / 2));
    if (!qFuzzyCompare(rotation(), -pose->phi())) {
        setRotation(-pose->phi());
        // The sign and the id turn back by the marker's turn.
        update();
    }
    cull();
    // Told last, once the item has its new position and turn.
    for (StationMarker* station : qAsConst(m_stations))
        station->dockingPoseMoved();
}

void GoalPoseMarker::itemChange(ItemChange change, const ItemChangeData& value)
{
    EntryMarker::itemChange(change, value);
    if (change == ItemVisibleHasChanged) {
        for (StationMarker* station : qAsConst(m_stations))
            station->dockingPoseShownChanged();
    }
}

// Under the marker, clear of a path-status square and its id that may stand on the same point, whichever way
// the map is turned.
QPointF GoalPoseMarker::labelPosition(QSizeF size) const
{
    return QPointF(-size.width() / 2, side / 2 + 2);
}

void GoalPoseMarker::draw(QSGNode& root) const
{
    if (!m_goalPose)
        return;
    MapPictures& pictures = MapPictures::of(window());
    const int step = layer().animationStep();
    // Both strips run on the same step and wrap separately: step 7 shows marker frame 1, at offset
    // 200, and charging frame 1, at offset 96.
    root.appendChildNode(imageNode(pictures.resource(QStringLiteral("goalpose")), QRectF(0, 0, side, side),
                                   QRectF(200 * (step % markerFrames), 0, 200, 201)));

    // The kind's sign stands on the pose point, the item's centre, right of it and upright, like the id.
    auto* uprightNode = new QSGTransformNode;
    uprightNode->setMatrix(upright(QPointF(side / 2, side / 2)));
    root.appendChildNode(uprightNode);
    // 48 wide and 80 high, the proportions of a 96 by 160 charging frame, with its lower left
    // corner on the pose point.
    const QRectF signRect(0, -side, side * 0.6, side);
    if (m_goalPose->type() != GoalPose::GoalPoseType_Normal) {
        auto* faded = new QSGOpacityNode;
        faded->setOpacity(signOpacity);
        uprightNode->appendChildNode(faded);
        if (m_goalPose->type() == GoalPose::GoalPoseType_Parking)
            faded->appendChildNode(imageNode(pictures.resource(QStringLiteral("parking")), signRect));
        else
            faded->appendChildNode(imageNode(pictures.resource(QStringLiteral("charging")), signRect,
                                             QRectF(96 * (step % chargingFrames), 0, 96, 160)));
    }
    // Hangs on the upright node, not the faded one, so the id keeps full opacity.
    appendLabel(uprightNode);
}

void GoalPoseMarker::entryRemoved()
{
    if (m_goalPose)
        m_goalPose->setWatcher(nullptr);
    // Cleared before the signal, so that bindings read null and draw() adds nothing from here on.
    m_goalPose = nullptr;
    emit goalPoseChanged();
    EntryMarker::entryRemoved();
}
