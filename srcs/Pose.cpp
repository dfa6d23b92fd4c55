#include "Pose.h"

#include <cfloat>
#include <cmath>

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

bool Pose::setX(double x)
{
    if (std::fabs(x - m_x) <= FLT_EPSILON)
        return false;
    m_x = x;
    emit xChanged();
    return true;
}

bool Pose::setY(double y)
{
    if (std::fabs(y - m_y) <= FLT_EPSILON)
        return false;
    m_y = y;
    emit yChanged();
    return true;
}

bool Pose::setPhi(double phi)
{
    if (std::fabs(phi - m_phi) <= FLT_EPSILON)
        return false;
    m_phi = phi;
    emit phiChanged();
    return true;
}

void Pose::setPose(double x, double y, double phi)
{
    const bool changedX = setX(x);
    const bool changedY = setY(y);
    const bool changedPhi = setPhi(phi);
    if (changedX || changedY || changedPhi)
        emit poseChanged();
}
