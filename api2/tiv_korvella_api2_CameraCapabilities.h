#pragma once

namespace tiv {
namespace korvella {
namespace api2 {

/// One frame size of one pixel format that a camera offers.
class CameraFormat
{
public:
    CameraFormat();
    CameraFormat(unsigned int width, unsigned int height, const char* name);
    CameraFormat(const CameraFormat& other);
    CameraFormat& operator=(const CameraFormat& other);
    virtual ~CameraFormat();

    unsigned int width;
    unsigned int height;
    /// The pixel format's name; owned, never null.
    char* name;
};

/// What a camera offers: the picture controls it supports, its name and its formats with their frame sizes.
class CameraCapabilities
{
public:
    CameraCapabilities();
    CameraCapabilities(const CameraCapabilities& other);
    CameraCapabilities& operator=(const CameraCapabilities& other);
    virtual ~CameraCapabilities();

    /// Appends a format; the array grows by 16 entries at a time.
    void addFormat(const CameraFormat& format);

    bool brightness;
    bool contrast;
    bool saturation;
    bool autoWhiteBalance;
    bool gain;
    bool whiteBalanceTemperature;
    bool backlightCompensation;
    bool autoExposure;
    bool exposure;
    bool autoFocus;
    bool focus;
    bool sharpness;

    /// Owned, never null.
    char* cameraName;
    /// Owned; numFormats entries are valid.
    CameraFormat* formats;
    unsigned int numFormats;
};

} // namespace api2
} // namespace korvella
} // namespace tiv
