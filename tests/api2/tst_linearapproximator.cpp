#include "tiv_linearapproximator.h"

#include <QPointF>
#include <QVector>
#include <QtTest>

#include <cmath>

class TestLinearApproximator : public QObject
{
    Q_OBJECT

private slots:
    void distanceSensorCalibration_data();
    void distanceSensorCalibration();
    void anEmptyRangeGivesZero();
};

namespace {

// The distance sensors' calibration, voltage to metres.
const QVector<QPointF> calibration = {{0.3, 0.41}, {0.39, 0.35}, {0.41, 0.3}, {0.5, 0.25}, {0.75, 0.18},
                                      {0.8, 0.16}, {0.95, 0.14}, {1.05, 0.12}, {1.3, 0.1},  {1.4, 0.09},
                                      {1.55, 0.08}, {1.8, 0.07}, {2.35, 0.05}, {2.55, 0.04}};

double approximate(const QVector<QPointF>& points, double x)
{
    return tiv::linearapproximator(points.cbegin(), points.cend(), x);
}

} // namespace

void TestLinearApproximator::distanceSensorCalibration_data()
{
    QTest::addColumn<double>("voltage");
    QTest::addColumn<double>("distance");
    QTest::newRow("below the table") << 0.2 << 0.41;
    QTest::newRow("first point") << 0.3 << 0.41;
    QTest::newRow("between the first two") << 0.345 << 0.38;
    QTest::newRow("between 0.95 and 1.05") << 1.0 << 0.13;
    QTest::newRow("last point") << 2.55 << 0.04;
    QTest::newRow("beyond the table") << 3.0 << 0.04;
    QTest::newRow("NaN") << std::nan("") << 0.0;
}

void TestLinearApproximator::distanceSensorCalibration()
{
    QFETCH(double, voltage);
    QFETCH(double, distance);
    QVERIFY2(std::abs(approximate(calibration, voltage) - distance) < 1e-9,
             QByteArray::number(approximate(calibration, voltage)).constData());
}

void TestLinearApproximator::anEmptyRangeGivesZero()
{
    QCOMPARE(approximate({}, 1.0), 0.0);
}

QTEST_GUILESS_MAIN(TestLinearApproximator)
#include "tst_linearapproximator.moc"
