/*
 * Gives the two capability classes value semantics over raw arrays that they own. Copying
 * duplicates names and formats, so two objects do not share memory. The capacity of the format
 * array is not stored but computed from the number of entries, and each method that allocates the
 * array must keep to that rule.
 */
#include "tiv_korvella_api2_CameraCapabilities.h"

#include "tiv_korvella_api2_ownedcopies_p.h"

namespace tiv {
namespace korvella {
namespace api2 {

namespace {

const unsigned int formatsGrowth = 16;

// The array always holds whole blocks of formatsGrowth entries.
unsigned int formatCapacity(unsigned int count)
{
    // Rounds up to a multiple of 16: 0 stays 0, 1 and 16 give 16, and 17 gives 32.
    return (count + formatsGrowth - 1) / formatsGrowth * formatsGrowth;
}

} // namespace

CameraFormat::CameraFormat()
    : CameraFormat(0, 0, "")
{
}

CameraFormat::CameraFormat(unsigned int width, unsigned int height, const char* name)
    : width(width)
    , height(height)
    , name(copyText(name))
{
}

CameraFormat::CameraFormat(const CameraFormat& other)
    : CameraFormat(other.width, other.height, other.name)
{
}

CameraFormat& CameraFormat::operator=(const CameraFormat& other)
{
    if (this != &other) {
        // Copied before the old name is deleted, so a failed allocation leaves the object
        // unchanged.
        char* const copy = copyText(other.name);
        delete[] name;
        name = copy;
        width = other.width;
        height = other.height;
    }
    return *this;
}

CameraFormat::~CameraFormat()
{
    delete[] name;
}

CameraCapabilities::CameraCapabilities()
    : brightness(false)
    , contrast(false)
    , saturation(false)
    , autoWhiteBalance(false)
    , gain(false)
    , whiteBalanceTemperature(false)
    , backlightCompensation(false)
    , autoExposure(false)
    , exposure(false)
    , autoFocus(false)
    , focus(false)
    , sharpness(false)
    , cameraName(copyText(""))
    , formats(nullptr)
    , numFormats(0)
{
}

// Delegates first, so that the assignment finds valid pointers to delete.
CameraCapabilities::CameraCapabilities(const CameraCapabilities& other)
    : CameraCapabilities()
{
    *this = other;
}

CameraCapabilities& CameraCapabilities::operator=(const CameraCapabilities& other)
{
    if (this == &other)
        return *this;
    char* const name = copyText(other.cameraName);
    // Allocates the rounded-up capacity, because addFormat will assume it from numFormats alone.
    CameraFormat* const copies = copyArray(other.formats, other.numFormats, formatCapacity(other.numFormats));
    delete[] cameraName;
    delete[] formats;
    cameraName = name;
    formats = copies;
    numFormats = other.numFormats;
    brightness = other.brightness;
    contrast = other.contrast;
    saturation = other.saturation;
    autoWhiteBalance = other.autoWhiteBalance;
    gain = other.gain;
    whiteBalanceTemperature = other.whiteBalanceTemperature;
    backlightCompensation = other.backlightCompensation;
    autoExposure = other.autoExposure;
    exposure = other.exposure;
    autoFocus = other.autoFocus;
    focus = other.focus;
    sharpness = other.sharpness;
    return *this;
}

CameraCapabilities::~CameraCapabilities()
{
    delete[] cameraName;
    delete[] formats;
}

void CameraCapabilities::addFormat(const CameraFormat& format)
{
    // True when the count is a multiple of 16, including 0 with its null array: the first format
    // allocates 16 entries and the seventeenth moves them to an array of 32.
    if (numFormats == formatCapacity(numFormats)) {
        CameraFormat* const grown = copyArray(formats, numFormats, numFormats + formatsGrowth);
        delete[] formats;
        formats = grown;
    }
    formats[numFormats++] = format;
}

} // namespace api2
} // namespace korvella
} // namespace tiv
