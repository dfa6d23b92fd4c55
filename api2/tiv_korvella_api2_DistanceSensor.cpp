/*
 * Turns the voltage of one selected sensor into a distance through a fixed calibration table. The
 * events and the getters all start from the stored voltage; the distance is computed when asked
 * for and not stored.
 */
#include "tiv_korvella_api2_DistanceSensor.h"

#include "tiv_korvella_api2_DistanceSensorImpl_p.h"

namespace tiv {
namespace korvella {
namespace api2 {

DistanceSensorImpl::DistanceSensorImpl(DistanceSensor* device)
    : SelectedEntryImpl(device)
{
    // Called only to have the table built during construction, not at the first conversion.
    voltageToDistance();
}

void DistanceSensorImpl::processDistanceSensorsEvent()
{
    // Held across both callbacks, so that voltage and distance are reported as a pair.
    QMutexLocker lock(&_guard);
    _device->voltageChangedEvent(_value);
    _device->distanceChangedEvent(distanceOf(_value));
}

// Distance falls as voltage rises: the entry at 0.5 V is 0.25 m, the one at 1.3 V is 0.1 m.
const QVector<QPointF>& DistanceSensorImpl::voltageToDistance()
{
    // Built once per process, safely also when the first sensors are made in several threads at once.
    static const QVector<QPointF> table = {{0.3, 0.41}, {0.39, 0.35}, {0.41, 0.3}, {0.5, 0.25}, {0.75, 0.18},
                                           {0.8, 0.16}, {0.95, 0.14}, {1.05, 0.12}, {1.3, 0.1},  {1.4, 0.09},
                                           {1.55, 0.08}, {1.8, 0.07}, {2.35, 0.05}, {2.55, 0.04}};
    return table;
}

template class Device<DistanceSensor, DistanceSensorImpl>;

DistanceSensor::DistanceSensor()
    : Device(this)
{
    bindAtConstruction(_comId);
}

DistanceSensor::~DistanceSensor() = default;

unsigned int DistanceSensor::numDistanceSensors()
{
    // headingOf and the array's sensorCount hold their own 9, so change all three together.
    return 9;
}

void DistanceSensor::setSensorNumber(unsigned int number)
{
    _impl->select(number, numDistanceSensors(), "distance sensor number out of range");
}

float DistanceSensor::voltage() const
{
    return _impl->value();
}

float DistanceSensor::distance() const
{
    return DistanceSensorImpl::distanceOf(_impl->value());
}

float DistanceSensor::heading() const
{
    return DistanceSensorImpl::headingOf(_impl->number());
}

void DistanceSensor::processEvents()
{
    processOwnKind(&WorkerThread::processDistanceSensorsEvents);
}

void DistanceSensor::voltageChangedEvent(float)
{
}

void DistanceSensor::distanceChangedEvent(float)
{
}

} // namespace api2
} // namespace korvella
} // namespace tiv
