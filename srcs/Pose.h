#pragma once

#include <QObject>

/// Position and heading: x and y in metres, phi in degrees.
class Pose : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double x READ x WRITE setX NOTIFY xChanged)
    Q_PROPERTY(double y READ y WRITE setY NOTIFY yChanged)
    Q_PROPERTY(double phi READ phi WRITE setPhi NOTIFY phiChanged)
public:
    explicit Pose(QObject* parent = nullptr);
    Pose(double x, double y, double phi, QObject* parent);

    double x() const;
    double y() const;
    double phi() const;
    bool setX(double x);
    bool setY(double y);
    bool setPhi(double phi);
    Q_INVOKABLE void setPose(double x, double y, double phi);

signals:
    void poseChanged();
    void xChanged();
    void yChanged();
    void phiChanged();

private:
    double m_x = 0;
    double m_y = 0;
    double m_phi = 0;
};
