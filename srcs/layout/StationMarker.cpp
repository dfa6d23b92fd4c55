#include "StationMarker.h"

#include "DockingLine.h"
#include "EntryMarkerLayer.h"
#include "GoalPose.h"
#include "GoalPoseContainer.h"
#include "GoalPoseMarker.h"
#include "MapPictures.h"
#include "MapScene.h"
#include "Station.h"

#include <QQmlComponent>
#include <QQmlIncubator>
#include <QQmlProperty>
#include <QSGImageNode>
#include <QSGTransformNode>

#include <algorithm>

namespace {

constexpr qreal beltWidth = 120;
constexpr qreal beltHeight = 60;
// A station has at most this many belts; a document may say more (or fewer than none), which the map does not
// draw.
constexpr int mostBelts = 4;
constexpr qreal handSide = 50;
constexpr qreal handMargin = 10;

} // namespace

/// Made in the background: a document may take thousands of shown stations away at once, and each burst is an
/// animated sprite.
class StationMarker::Burst : public QQmlIncubator
{
public:
    explicit Burst(StationMarker& marker)
        : QQmlIncubator(Asynchronous)
        , m_marker(marker)
    {
    }

protected:
    void setInitialState(QObject* object) override
    {
        object->setParent(&m_marker);
        auto* item = qobject_cast<QQuickItem*>(object);
        if (!item)
            return;
        const qreal side = std::min(m_marker.width(), m_marker.height());
        item->setParentItem(&m_marker);
        item->setSize(QSizeF(side, side));
        item->setPosition(QPointF((m_marker.width() - side) / 2, (m_marker.height() - side) / 2));
    }

    void statusChanged(Status status) override
    {
        if (status == Error) {
            m_marker.deleteLater();
            return;
        }
        if (status != Ready)
            return;
        QObject* burst = object();
        burst->setProperty("running", true);
        // The next change of `running` is its end.
        QQmlProperty(burst, QStringLiteral("running")).connectNotifySignal(&m_marker, SLOT(deleteLater()));
    }

private:
    StationMarker& m_marker;
};

StationMarker::StationMarker(EntryMarkerLayer& layer, Station* station)
    : EntryMarker(layer, station)
    , m_station(station)
{
    setObjectName(QStringLiteral("station"));
    setWidth(beltWidth);
    setLabel(station->id() > 0 ? QString::number(station->id()) : QString());
    station->setWatcher(this);
    resize();
    linkDockingPose();
}

StationMarker::~StationMarker()
{
    if (m_station)
        m_station->setWatcher(nullptr);
    if (m_goalPoseItem)
        m_goalPoseItem->unlinkStation(this);
}

void StationMarker::entryChanged(Change change)
{
    switch (change) {
    case Change::Pose: place(); break;
    case Change::Look: resize(); break;
    case Change::DockingPose: linkDockingPose(); break;
    }
}

QQuickItem* StationMarker::goalPoseItem() const
{
    return m_goalPoseItem;
}

QQuickItem* StationMarker::dockingLine() const
{
    return m_dockingLine;
}

bool StationMarker::manual() const
{
    return m_station && m_station->stationType() == Station::StationType_Manual;
}

int StationMarker::beltsShown() const
{
    return m_station ? std::clamp(m_station->numBelts(), 0, mostBelts) : 0;
}

// The first belt's picture stands for the belt types only; the second to fourth belts show for every type.
QStringList StationMarker::belts() const
{
    QStringList pictures;
    for (int i = 0; i < beltsShown(); ++i) {
        const Station::StationType type = m_station->stationType();
        if (i > 0)
            pictures << QStringLiteral("station_1belt");
        else if (type == Station::StationType_Unknown || type == Station::StationType_Manual)
            pictures << QString();
        else
            pictures << (type == Station::StationType_CS_BXS ? QStringLiteral("station_1belt")
                                                             : QStringLiteral("station_bxs"));
    }
    return pictures;
}

void StationMarker::resize()
{
    setHeight(manual() ? beltWidth : beltHeight * beltsShown());
    // The pose point is the middle of the left edge for belt stations and the centre of a manual station.
    setTransformOrigin(manual() ? Center : Left);
    update();
    emit beltsChanged();
    place();
}

void StationMarker::place()
{
    const Pose* pose = m_station->pose();
    setPosition(MapScene::point(pose->x(), pose->y()) - QPointF(manual() ? width() / 2 : 0, height() / 2));
    if (!qFuzzyCompare(rotation(), -pose->phi())) {
        setRotation(-pose->phi());
        // The id and the hand turn back by the station's turn.
        update();
    }
    cull();
    drawDockingLine();
}

void StationMarker::linkDockingPose()
{
    GoalPoseMarker* marker = nullptr;
    if (m_station && GoalPoseContainer::_impl) {
        if (GoalPose* goalPose = GoalPoseContainer::_impl->findGoalPose(m_station->dockingPoseId()))
            marker = qobject_cast<GoalPoseMarker*>(goalPose->qmlObj());
    }
    setGoalPoseItem(marker);
}

void StationMarker::setGoalPoseItem(GoalPoseMarker* marker)
{
    if (marker == m_goalPoseItem)
        return;
    if (m_goalPoseItem)
        m_goalPoseItem->unlinkStation(this);
    m_goalPoseItem = marker;
    if (marker)
        marker->linkStation(this);
    drawDockingLine();
    showDockingLine();
    emit goalPoseItemChanged();
}

void StationMarker::drawDockingLine()
{
    if (!m_dockingLine || !m_station || !m_goalPoseItem || !m_goalPoseItem->goalPose())
        return;
    const Pose* from = m_station->pose();
    const Pose* to = m_goalPoseItem->goalPose()->pose();
    m_dockingLine->setLine(MapScene::point(from->x(), from->y()), MapScene::point(to->x(), to->y()));
}

void StationMarker::dockingPoseMarkerGone()
{
    m_goalPoseItem = nullptr;
    showDockingLine();
}

// Shown with the goal poses' layer: a line to a hidden goal pose would end in empty space. Left out while the
// window shows neither of its ends. Made when it first shows: of thousands of stations, most stand outside the
// window with their goal poses. A marker taken off the map (its layer going) shows none.
void StationMarker::showDockingLine()
{
    const QQuickItem* goalPoses = m_goalPoseItem ? m_goalPoseItem->parentItem() : nullptr;
    const bool shown = m_station && parentItem() && goalPoses && goalPoses->isVisible()
                       && (isVisible() || m_goalPoseItem->isVisible());
    if (!m_dockingLine) {
        if (!shown)
            return;
        m_dockingLine = new DockingLine(parentItem());
        m_dockingLine->setParent(this);
        drawDockingLine();
        emit dockingLineChanged();
    }
    m_dockingLine->setVisible(shown);
}

void StationMarker::itemChange(ItemChange change, const ItemChangeData& value)
{
    EntryMarker::itemChange(change, value);
    if (change == ItemVisibleHasChanged)
        showDockingLine();
}

QPointF StationMarker::labelPosition(QSizeF size) const
{
    return QPointF(-size.width() / 2, -size.height() / 2);
}

void StationMarker::draw(QSGNode& root) const
{
    if (!m_station)
        return;
    MapPictures& pictures = MapPictures::of(window());
    // Stacked from the top, a belt without a picture taking no room.
    qreal top = 0;
    for (const QString& belt : belts()) {
        if (belt.isEmpty())
            continue;
        root.appendChildNode(imageNode(pictures.resource(belt), QRectF(0, top, beltWidth, beltHeight)));
        top += beltHeight;
    }
    if (manual()) {
        root.appendChildNode(imageNode(pictures.manualSquare(), QRectF(0, 0, width(), height())));
        auto* hand = new QSGTransformNode;
        hand->setMatrix(upright(QPointF(width() - handMargin - handSide / 2, handMargin + handSide / 2)));
        hand->appendChildNode(imageNode(pictures.resource(QStringLiteral("handicon")),
                                        QRectF(-handSide / 2, -handSide / 2, handSide, handSide)));
        root.appendChildNode(hand);
    }
    auto* label = new QSGTransformNode;
    label->setMatrix(upright(QPointF(width() / 2, height() / 2)));
    appendLabel(label);
    root.appendChildNode(label);
}

void StationMarker::entryRemoved()
{
    if (m_station)
        m_station->setWatcher(nullptr);
    m_station = nullptr;
    setPoseManipulationEnabled(false);
    setClickable(false);
    setGoalPoseItem(nullptr);
    // The line leaves the map now, not with the marker after the next frame: items left behind in the layer's list
    // would make each further removal of a large document search past them.
    if (m_dockingLine)
        m_dockingLine->setParentItem(nullptr);
    setLabel(QString());
    update();
    emit stationChanged();
    emit beltsChanged();
    EntryMarker::entryRemoved();
}

void StationMarker::explode(QQmlComponent& component)
{
    // No station's item any more: the burst stands where the station was.
    setObjectName(QStringLiteral("stationBurst"));
    m_burst = std::make_unique<Burst>(*this);
    component.create(*m_burst, qmlContext(parentItem()));
}
