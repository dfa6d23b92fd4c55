/*
 * Holds the last received voltages of all sensors and derives their distances. Receiving a list
 * replaces only the voltages; updateDistances brings the distances up to date just before they are
 * reported or copied. The headings are computed once, at construction. Events and getters use the
 * same lists, under the guard.
 */
#include "tiv_korvella_api2_DistanceSensorArray.h"

#include "tiv_korvella_api2_DistanceSensor.h"
#include "tiv_korvella_api2_DistanceSensorImpl_p.h"

namespace tiv {
namespace korvella {
namespace api2 {

namespace {

const int sensorCount = 9;

} // namespace

class DistanceSensorArrayImpl : public DeviceImpl<DistanceSensorArray, DistanceSensorsReader>
{
public:
    explicit DistanceSensorArrayImpl(DistanceSensorArray* device)
        : DeviceImpl(device)
        , headings(sensorCount)
    {
        DistanceSensorImpl::voltageToDistance();
        for (int i = 0; i < sensorCount; ++i)
            headings[i] = DistanceSensorImpl::headingOf(i);
    }

    void processDistanceSensorsEvent() override
    {
        QMutexLocker lock(&_guard);
        // Serves both events, because updateDistances gives the distances the same size as the
        // voltages.
        const unsigned int count = static_cast<unsigned int>(voltages.size());
        _device->voltagesChangedEvent(voltages.constData(), count);
        updateDistances();
        _device->distancesChangedEvent(distances.constData(), count);
    }

    void setDistanceSensors(const QVector<float>& received) override
    {
        QMutexLocker lock(&_guard);
        // The distances still belong to the previous voltages after this, until updateDistances
        // runs.
        voltages = received;
    }

    /// One distance per stored voltage; call under the guard.
    void updateDistances()
    {
        distances.resize(voltages.size());
        for (int i = 0; i < voltages.size(); ++i)
            distances[i] = DistanceSensorImpl::distanceOf(voltages.at(i));
    }

    // The device reads these lists directly through _impl, so it must lock the guard first.
    QVector<float> voltages;
    QVector<float> distances;
    QVector<float> headings;
};

template class Device<DistanceSensorArray, DistanceSensorArrayImpl>;

DistanceSensorArray::DistanceSensorArray()
    : Device(this)
{
    bindAtConstruction(_comId);
}

DistanceSensorArray::~DistanceSensorArray() = default;

unsigned int DistanceSensorArray::numDistanceSensors()
{
    return DistanceSensor::numDistanceSensors();
}

void DistanceSensorArray::voltages(float* out) const
{
    QMutexLocker lock(&_impl->guard());
    copyOut(_impl->voltages, out, sensorCount);
}

void DistanceSensorArray::distances(float* out) const
{
    QMutexLocker lock(&_impl->guard());
    // Needed on each call, since new voltages may have been stored without an event having been
    // processed.
    _impl->updateDistances();
    copyOut(_impl->distances, out, sensorCount);
}

void DistanceSensorArray::headings(float* out) const
{
    QMutexLocker lock(&_impl->guard());
    // Fills all nine entries even before the first voltages arrive, when the other two getters
    // leave out untouched.
    copyOut(_impl->headings, out, sensorCount);
}

void DistanceSensorArray::processEvents()
{
    processOwnKind(&WorkerThread::processDistanceSensorsEvents);
}

void DistanceSensorArray::voltagesChangedEvent(const float*, unsigned int)
{
}

void DistanceSensorArray::distancesChangedEvent(const float*, unsigned int)
{
}

} // namespace api2
} // namespace korvella
} // namespace tiv
