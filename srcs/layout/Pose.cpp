/*
 * Holds a pose whose setters store and signal a value only if it differs from the held one by more
 * than the tolerance. From 0, setting 1e-7 changes nothing, and neither does NaN, whose comparison
 * is false.
 */
#include "Pose.h"

const double Pose::tolerance = 1.1920928955078125e-07;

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

Pose::Pose(const Pose& other)
    : QObject(other.parent())
    , m_x(other.m_x)
    , m_y(other.m_y)
    , m_phi(other.m_phi)
{
}

bool Pose::setX(double x)
{
    if (!differs(x, m_x))
        return false;
    m_x = x;
    emit xChanged();
    return true;
}

bool Pose::setY(double y)
{
    if (!differs(y, m_y))
        return false;
    m_y = y;
    emit yChanged();
    return true;
}

bool Pose::setPhi(double phi)
{
    if (!differs(phi, m_phi))
        return false;
    m_phi = phi;
    emit phiChanged();
    return true;
}

void Pose::setPose(double x, double y, double phi)
{
    const bool xMoved = setX(x);
    const bool yMoved = setY(y);
    const bool turned = setPhi(phi);
    // All three setters have run by now; calling them inside the condition would skip the rest
    // after the first change.
    if (xMoved || yMoved || turned)
        emit poseChanged();
}

void Pose::startMove()
{
    emit moveStarted();
}

void Pose::endMove()
{
    emit moveFinished();
}
