#pragma once

#include <QObject>

/// Position in metres and heading in degrees.
class Pose : public QObject
{
    Q_OBJECT
public:
    explicit Pose(QObject* parent = nullptr);
    Pose(double x, double y, double phi, QObject* parent);

    double x() const;
    double y() const;
    double phi() const;

private:
    double m_x = 0;
    double m_y = 0;
    double m_phi = 0;
};
