/*
 * Manages the memory of one scan: a frame name and two float arrays, each owned by the object.
 * Every setter builds its copy before freeing the old block, and assignment goes through the same
 * setters.
 */
#include "tiv_korvella_api2_LaserRangeFinderReadings.h"

#include "tiv_korvella_api2_ownedcopies_p.h"

namespace tiv {
namespace korvella {
namespace api2 {

namespace {

void replace(float*& array, unsigned int& count, const float* values, unsigned int newCount)
{
    // Copying first lets values point into the array being replaced, and if the allocation throws,
    // the old array and its count stay as they were.
    float* const copy = copyArray(values, newCount, newCount);
    delete[] array;
    array = copy;
    count = newCount;
}

} // namespace

LaserRangeFinderReadings::LaserRangeFinderReadings()
    : seq(0)
    , stamp(0)
    , angle_min(0)
    , angle_max(0)
    , angle_increment(0)
    , time_increment(0)
    , scan_time(0)
    , range_min(0)
    , range_max(0)
    , frame_id(copyText(""))
    , ranges(nullptr)
    , numRanges(0)
    , intensities(nullptr)
    , numIntensities(0)
{
}

// Delegating to the default constructor gives the pointers valid values first; the assignment
// would otherwise delete uninitialised ones.
LaserRangeFinderReadings::LaserRangeFinderReadings(const LaserRangeFinderReadings& other)
    : LaserRangeFinderReadings()
{
    *this = other;
}

LaserRangeFinderReadings& LaserRangeFinderReadings::operator=(const LaserRangeFinderReadings& other)
{
    if (this == &other)
        return *this;
    seq = other.seq;
    stamp = other.stamp;
    angle_min = other.angle_min;
    angle_max = other.angle_max;
    angle_increment = other.angle_increment;
    time_increment = other.time_increment;
    scan_time = other.scan_time;
    range_min = other.range_min;
    range_max = other.range_max;
    // The setters allocate new blocks, so the two objects share no memory afterwards.
    setFrameId(other.frame_id);
    setRanges(other.ranges, other.numRanges);
    setIntensities(other.intensities, other.numIntensities);
    return *this;
}

LaserRangeFinderReadings::~LaserRangeFinderReadings()
{
    delete[] frame_id;
    delete[] ranges;
    delete[] intensities;
}

void LaserRangeFinderReadings::setRanges(const float* values, unsigned int count)
{
    replace(ranges, numRanges, values, count);
}

void LaserRangeFinderReadings::setIntensities(const float* values, unsigned int count)
{
    replace(intensities, numIntensities, values, count);
}

void LaserRangeFinderReadings::setFrameId(const char* text)
{
    // Same order as in replace: text may be the current frame_id.
    char* const copy = copyText(text);
    delete[] frame_id;
    frame_id = copy;
}

} // namespace api2
} // namespace korvella
} // namespace tiv
