/*
 * Stores a plan point's values and copies them by hand, since QObject itself cannot be copied.
 */
#include "NavigationPlanPoint.h"

NavigationPlanPoint::NavigationPlanPoint(double x, double y, double cost)
    : m_x(x)
    , m_y(y)
    , m_cost(cost)
{
}

// A copy is a new object without a parent that carries the three values.
NavigationPlanPoint::NavigationPlanPoint(const NavigationPlanPoint& other)
    : QObject(nullptr)
    , m_x(other.m_x)
    , m_y(other.m_y)
    , m_cost(other.m_cost)
{
}

// Takes over the three values only; the target keeps its own parent, object name and connections,
// and assigning a point to itself changes nothing.
NavigationPlanPoint& NavigationPlanPoint::operator=(const NavigationPlanPoint& other)
{
    m_x = other.m_x;
    m_y = other.m_y;
    m_cost = other.m_cost;
    return *this;
}

double NavigationPlanPoint::x() const { return m_x; }
void NavigationPlanPoint::setX(double x) { m_x = x; }
double NavigationPlanPoint::y() const { return m_y; }
void NavigationPlanPoint::setY(double y) { m_y = y; }
double NavigationPlanPoint::cost() const { return m_cost; }
void NavigationPlanPoint::setCost(double cost) { m_cost = cost; }
