#pragma once

#include <QMetaType>
#include <QObject>

/// A position (metres, map frame) and heading (degrees) that the user interface can bind to and drag.
class Pose : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double x READ x WRITE setX NOTIFY xChanged)
    Q_PROPERTY(double y READ y WRITE setY NOTIFY yChanged)
    Q_PROPERTY(double phi READ phi WRITE setPhi NOTIFY phiChanged)
public:
    explicit Pose(QObject* parent = nullptr);
    Pose(double x, double y, double phi, QObject* parent = nullptr);
    Pose(const Pose& other);

    double x() const { return m_x; }
    double y() const { return m_y; }
    double phi() const { return m_phi; }
    bool setX(double x);
    bool setY(double y);
    bool setPhi(double phi);

    Q_INVOKABLE void setPose(double x, double y, double phi);
    Q_INVOKABLE void startMove();
    Q_INVOKABLE void endMove();

    /// Values closer than this count as unchanged (the single-precision epsilon).
    static const double tolerance;
    static bool differs(double a, double b) { return qAbs(a - b) > tolerance; }
    /// The value that a new pose, at 0, holds after it was set to `value`.
    static double asStoredFromZero(double value) { return differs(value, 0) ? value : 0; }

signals:
    void poseChanged();
    void xChanged();
    void yChanged();
    void phiChanged();
    void moveStarted();
    void moveFinished();

private:
    double m_x = 0;
    double m_y = 0;
    double m_phi = 0;
};

Q_DECLARE_METATYPE(Pose)
