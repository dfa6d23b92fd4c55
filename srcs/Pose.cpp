/*
 * Holds a position and heading fixed at construction; the parent-only constructor leaves all three
 * at zero.
 */
#include "Pose.h"

Pose::Pose(QObject* parent)
    : QObject(parent)
{
}

Pose::Pose(double x, double y, double phi, QObject* parent)
    : QObject(parent)
    , m_x(x)
    , m_y(y)
    , m_phi(phi)
{
}

double Pose::x() const { return m_x; }
double Pose::y() const { return m_y; }
double Pose::phi() const { return m_phi; }
