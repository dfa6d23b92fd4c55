#pragma once

namespace tiv {
namespace korvella {
namespace api2 {

/// One laser scan: its geometry, the ranges in angle order and their intensities. The range of index i lies
/// at angle_min + i * angle_increment. Copies are deep.
struct LaserRangeFinderReadings
{
    LaserRangeFinderReadings();
    LaserRangeFinderReadings(const LaserRangeFinderReadings& other);
    LaserRangeFinderReadings& operator=(const LaserRangeFinderReadings& other);
    ~LaserRangeFinderReadings();

    /// Replaces the ranges and intensities with copies.
    void setRanges(const float* values, unsigned int count);
    void setIntensities(const float* values, unsigned int count);
    /// Replaces frame_id with a copy of text.
    void setFrameId(const char* text);

    unsigned int seq;
    unsigned int stamp;
    float angle_min;
    float angle_max;
    float angle_increment;
    float time_increment;
    float scan_time;
    float range_min;
    float range_max;
    /// Owned, never null.
    char* frame_id;
    /// Owned; numRanges entries.
    float* ranges;
    unsigned int numRanges;
    /// Owned; numIntensities entries.
    float* intensities;
    unsigned int numIntensities;
};

} // namespace api2
} // namespace korvella
} // namespace tiv
