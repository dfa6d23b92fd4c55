/*
 * Receives laser scans for one selectable scanner and hands them to subclasses or callers. The
 * worker calls setScan to store a scan and processScanEvent to report it, while readings() returns
 * a copy at any time. The stored scan is shared between these paths and protected by _guard.
 * Choosing another number detaches the reader, clears the scan and attaches it again.
 */
#include "tiv_korvella_api2_LaserRangeFinder.h"

#include "tiv_korvella_api2_Device_p.h"

namespace tiv {
namespace korvella {
namespace api2 {

namespace {

const int scannerCount = 4;

float floatOf(const QVariantMap& parameters, const char* key)
{
    // A missing key or a value that is no number reads as 0.
    return parameters.value(QLatin1String(key)).toFloat();
}

} // namespace

/// LaserRangeFinder's reader: the latest scan of its scanner number.
class LaserRangeFinderImpl : public NumberedDeviceImpl<LaserRangeFinder, LaserRangeFinderReader>
{
public:
    explicit LaserRangeFinderImpl(LaserRangeFinder* device)
        : NumberedDeviceImpl(device, 0)
    {
    }

    void clone(LaserRangeFinderReader* other) const override
    {
        // Both guards are held while the scan is copied, so neither side can change halfway. The
        // cast relies on other being a LaserRangeFinderImpl.
        QMutexLocker lock(&_guard);
        auto* const copy = static_cast<LaserRangeFinderImpl*>(other);
        QMutexLocker otherLock(&copy->_guard);
        copy->_readings = _readings;
    }

    void processScanEvent() override
    {
        // The guard stays held during the callback because scanEvent gets a reference to the
        // stored scan, not a copy.
        QMutexLocker lock(&_guard);
        _device->scanEvent(_readings);
    }

    void setScan(QVector<float> ranges, const QVector<float>& intensities, const QVariantMap& parameters) override
    {
        QMutexLocker lock(&_guard);
        _readings.seq = parameters.value(QStringLiteral("seq")).toUInt();
        _readings.stamp = parameters.value(QStringLiteral("stamp")).toUInt();
        // A scan without a frame name keeps the previous one.
        const QString frameId = parameters.value(QStringLiteral("frame_id")).toString();
        // setFrameId copies the text, so the temporary Latin-1 buffer may end with this statement.
        if (!frameId.isEmpty())
            _readings.setFrameId(frameId.toLatin1().constData());
        _readings.angle_min = floatOf(parameters, "angle_min");
        _readings.angle_max = floatOf(parameters, "angle_max");
        _readings.angle_increment = floatOf(parameters, "angle_increment");
        _readings.time_increment = floatOf(parameters, "time_increment");
        _readings.scan_time = floatOf(parameters, "scan_time");
        _readings.range_min = floatOf(parameters, "range_min");
        _readings.range_max = floatOf(parameters, "range_max");
        _readings.setRanges(ranges.constData(), static_cast<unsigned int>(ranges.size()));
        _readings.setIntensities(intensities.constData(), static_cast<unsigned int>(intensities.size()));
    }


    void resetReadings()
    {
        // processScanEvent locks the guard again, so it has to be recursive. The event for the
        // empty scan runs on the calling thread.
        QMutexLocker lock(&_guard);
        _readings = LaserRangeFinderReadings();
        processScanEvent();
    }

    LaserRangeFinderReadings readings() const
    {
        QMutexLocker lock(&_guard);
        // The deep copy is finished before the lock is released.
        return _readings;
    }

private:
    LaserRangeFinderReadings _readings;
};

template class Device<LaserRangeFinder, LaserRangeFinderImpl>;

LaserRangeFinder::LaserRangeFinder()
    : Device(this)
{
    bindAtConstruction(_comId);
}

LaserRangeFinder::LaserRangeFinder(const ComId& id)
    : Device(this)
{
    bindAtConstruction(id);
}

LaserRangeFinder::~LaserRangeFinder() = default;

int LaserRangeFinder::numLaserRangeFinders()
{
    return scannerCount;
}

void LaserRangeFinder::setLaserRangeFinderNumber(int n)
{
    // For example, -5 becomes -1 and is accepted, while 4 throws before the current number is
    // touched.
    if (n < 0)
        n = -1;
    if (n >= scannerCount)
        throw KorvellaException("rangefinder number out of range");
    if (!_impl->changeNumber(n))
        return;
    WorkerThread* const worker = boundWorker();
    // Detached first, so the worker does not have this reader registered while its scan is
    // cleared.
    _impl->removeFrom(*worker);
    _impl->resetReadings();
    _impl->addTo(*worker);
}

int LaserRangeFinder::laserRangeFinderNumber() const
{
    return _impl->number();
}

LaserRangeFinderReadings LaserRangeFinder::readings() const
{
    return _impl->readings();
}

void LaserRangeFinder::scanEvent(const LaserRangeFinderReadings&)
{
}

} // namespace api2
} // namespace korvella
} // namespace tiv
