/*
 * Holds a polygon as a list of owned vertex objects and derives everything else from their
 * positions. Edits and vertex moves are reported through pointsChanged, and polygon() is built
 * afresh for each test, so there is no shape to keep in step. The area's index is not stored here:
 * the caller passes it in when saving or marking path nodes, and both must be given the same
 * numbering.
 */
#include "NavArea.h"

#include "GoalPoseContainer.h"
#include "PathNetworkDocument.h"
#include "PathNode.h"

#include <QDebug>

NavArea::NavArea() = default;

NavArea::~NavArea()
{
    // The list is emptied before the vertices are deleted, because each one emits removed() as it
    // goes and a listener that reads this area must not find dying points.
    const QVector<NavAreaPoint*> points = m_points;
    m_points.clear();
    qDeleteAll(points);
    emit removed();
}

QVariantList NavArea::points() const
{
    QVariantList list;
    for (NavAreaPoint* point : m_points)
        list << QVariant::fromValue(point);
    return list;
}

void NavArea::setHasUIElement(bool hasUIElement)
{
    if (hasUIElement == m_hasUIElement)
        return;
    m_hasUIElement = hasUIElement;
    emit hasUIElementChanged(hasUIElement);
}

QPolygonF NavArea::polygon() const
{
    QPolygonF polygon;
    polygon.reserve(m_points.size());
    for (const NavAreaPoint* point : m_points)
        polygon << point->position();
    return polygon;
}

bool NavArea::contains(const QPointF& point) const
{
    return polygon().containsPoint(point, Qt::OddEvenFill);
}

void NavArea::addPoint(QPointF p)
{
    auto* point = new NavAreaPoint(this);
    // The count is taken before the point is appended, so the first vertex gets 0 and the third
    // gets 2.
    point->setId(count());
    point->setPosition(p);
    m_points << point;
    connect(point, &NavAreaPoint::positionChanged, this, &NavArea::pointsChanged);
    emit pointsChanged();
    emit countChanged();
}

void NavArea::removePoint(NavAreaPoint* p)
{
    // A point of another area, or null, is not in the list and so is not deleted.
    if (!m_points.removeOne(p))
        return;
    delete p;
    emit pointsChanged();
    emit countChanged();
}

NavArea* NavArea::fromRecord(const NavAreaRecord& record)
{
    auto* area = new NavArea;
    for (const QPointF& point : record.points)
        area->addPoint(point);
    return area;
}

void NavArea::save(QDomDocument& document, QDomElement& areas, int index) const
{
    QDomElement area = document.createElement(QStringLiteral("area"));
    area.setAttribute(QStringLiteral("id"), index);
    areas.appendChild(area);
    for (const NavAreaPoint* point : m_points) {
        QDomElement element = document.createElement(QStringLiteral("point"));
        element.setAttribute(QStringLiteral("x"), QString::number(point->position().x(), 'g', 6));
        element.setAttribute(QStringLiteral("y"), QString::number(point->position().y(), 'g', 6));
        area.appendChild(element);
    }
    // Without a goal pose container the area is still written, just without pose elements.
    if (!GoalPoseContainer::_impl)
        return;
    for (const GoalPose* goalPose : GoalPoseContainer::_impl->goalPosesInside(polygon())) {
        QDomElement pose = document.createElement(QStringLiteral("pose"));
        pose.setAttribute(QStringLiteral("id"), goalPose->id());
        area.appendChild(pose);
    }
}

void NavArea::areaIdToPathNodes(const QList<PathNode*>& nodes, const PointGrid& positions, int index) const
{
    const QPolygonF shape = polygon();
    const QRectF bounds = shape.boundingRect();
    // The grid narrows the search to the bounding box, and the exact polygon test follows. Its
    // indices are used on `nodes`, so the grid must have been built from the same nodes in the
    // same order.
    for (int i : positions.inside(bounds.left(), bounds.top(), bounds.right(), bounds.bottom())) {
        PathNode* node = nodes.at(i);
        if (shape.containsPoint(node->position(), Qt::OddEvenFill))
            node->setNavAreaId(index);
    }
}

bool NavArea::isEqual(const NavAreaRecord& record) const
{
    if (count() != record.points.size())
        return false;
    for (int i = 0; i < count(); ++i) {
        // Positions must match exactly and in order. Numbers count too: if the first of three
        // vertices is removed, the others keep 1 and 2, and the area no longer equals a record
        // with the same two points.
        if (m_points.at(i)->id() != i || m_points.at(i)->position() != record.points.at(i))
            return false;
    }
    return true;
}
