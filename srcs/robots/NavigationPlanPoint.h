/*
 * Gives a plan point properties, as a QObject, and also the copying of a plain value, so that
 * points can be held in a vector and in a QVariant.
 */
#pragma once

#include <QMetaType>
#include <QObject>
#include <QVector>

/// One point of a robot's navigation plan: position in metres and the planner's cost there.
class NavigationPlanPoint : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double x READ x WRITE setX)
    Q_PROPERTY(double y READ y WRITE setY)
    Q_PROPERTY(double cost READ cost WRITE setCost)
public:
    // QVector and the metatype system need to create points without arguments; such a point is all
    // zeros.
    NavigationPlanPoint() = default;
    NavigationPlanPoint(double x, double y, double cost);
    NavigationPlanPoint(const NavigationPlanPoint& other);
    NavigationPlanPoint& operator=(const NavigationPlanPoint& other);

    double x() const;
    void setX(double x);
    double y() const;
    void setY(double y);
    double cost() const;
    void setCost(double cost);

private:
    double m_x = 0;
    double m_y = 0;
    double m_cost = 0;
};

Q_DECLARE_METATYPE(NavigationPlanPoint)

using NavigationPlan = QVector<NavigationPlanPoint>;
Q_DECLARE_METATYPE(NavigationPlan)
