/*
 * Stores a vertex's position, number and UI flag, and signals a change only when the value
 * differs, so setting the same value again is silent.
 */
#include "NavAreaPoint.h"

#include "NavArea.h"

NavAreaPoint::NavAreaPoint(NavArea* area)
    : m_area(area)
{
}

NavAreaPoint::~NavAreaPoint()
{
    // Sent from the destructor's body, while the vertex's own fields can still be read.
    emit removed();
}

void NavAreaPoint::setPosition(const QPointF& position)
{
    if (position == m_position)
        return;
    m_position = position;
    emit positionChanged();
}

void NavAreaPoint::setId(int id)
{
    if (id == m_id)
        return;
    m_id = id;
    emit idChanged();
}

void NavAreaPoint::setHasUIElement(bool hasUIElement)
{
    if (hasUIElement == m_hasUIElement)
        return;
    m_hasUIElement = hasUIElement;
    emit hasUIElementChanged(hasUIElement);
}

QVariant NavAreaPoint::area() const
{
    return QVariant::fromValue(m_area);
}
