#pragma once

#include "tiv_korvella_api2_Device_p.h"
#include "tiv_linearapproximator.h"

#include <QPointF>
#include <QVector>

#include <cmath>

namespace tiv {
namespace korvella {
namespace api2 {

class DistanceSensor;

/// DistanceSensor's reader: the voltage of its sensor, turned into a distance by the shared calibration.
class DistanceSensorImpl : public SelectedEntryImpl<DistanceSensor, DistanceSensorsReader, float>
{
public:
    explicit DistanceSensorImpl(DistanceSensor* device);

    void processDistanceSensorsEvent() override;
    void setDistanceSensors(const QVector<float>& voltages) override { storeEntry(voltages); }

    /// The calibration of every distance sensor: voltage (x, volts) to distance (y, metres), ascending in
    /// voltage. Filled once, by the first sensor object, and read without a lock afterwards.
    static const QVector<QPointF>& voltageToDistance();
    static float distanceOf(float voltage)
    {
        const QVector<QPointF>& table = voltageToDistance();
        return static_cast<float>(tiv::linearapproximator(table.cbegin(), table.cend(), voltage));
    }
    /// The direction of a sensor on the robot: the nine are spaced evenly, sensor 0 at 0.
    static float headingOf(int sensor) { return static_cast<float>(sensor * 2.0 * M_PI / 9.0); }
};

} // namespace api2
} // namespace korvella
} // namespace tiv
