#pragma once

#include "tiv_korvella_api2_CameraCapabilities.h"
#include "tiv_korvella_api2_Device.h"

namespace tiv {
namespace korvella {
namespace api2 {

class CameraImpl;

/// One of the robot's cameras (0 to 3): its JPEG images, decoded or as they came, its capabilities, settings
/// and calibration, and the commands that set its format and picture controls or send it images.
class Camera : public Device<Camera, CameraImpl>
{
public:
    /// Camera 0 on connection 1.
    Camera();
    /// Camera 0 on id.
    explicit Camera(const ComId& id);
    ~Camera() override;

    static int numCameras();
    /// A negative number gives -1 (no camera); 4 or more throws "camera number out of range". A new number
    /// starts with empty capabilities, settings and calibration, reported at once.
    void setCameraNumber(int n);
    int cameraNumber() const;
    /// Registers again to receive; setWriteOnly stops receiving, commands still work.
    void setReadWrite();
    void setWriteOnly();
    bool isLocalConnection() const;
    /// Delivers only this camera's pending data on this connection.
    void processEvents();

    /// These act on images stored after the change.
    void setJPGDecodingEnabled(bool enable);
    bool isJPGDecodingEnabled() const;
    /// Swaps red and blue of decoded images.
    void setBGREnabled(bool enable);
    bool isBGRenabled() const;

    bool isNewImageAvailable(unsigned int* dataSize) const;
    /// Copies at most bufferSize bytes of the latest image to *buffer; false when it did not fit.
    bool getImage(unsigned char** buffer, unsigned int bufferSize, unsigned int* width, unsigned int* height,
                  unsigned int* step);
    CameraCapabilities capabilities() const;
    /// Copies at most count values to *values and returns how many it copied.
    unsigned int calibration(double** values, unsigned int count);

    void setFormat(unsigned int width, unsigned int height, const char* format);
    void setBrightness(int value);
    void setContrast(int value);
    void setSaturation(int value);
    void setAutoWhiteBalanceEnabled(bool enable);
    void setGain(int value);
    void setWhiteBalanceTemperature(int value);
    void setBacklightCompensation(int value);
    void setAutoExposureEnabled(bool enable);
    void setExposure(int value);
    void setAutoFocusEnabled(bool enable);
    void setFocus(int value);
    void setSharpness(int value);
    /// Sends a JPEG image as this camera's image.
    void setJPGImage(const unsigned char* data, unsigned int dataSize);

    /// With decoding on: pixels as decoded; off: the JPEG bytes with width and height 0 and step = dataSize.
    virtual void imageReceivedEvent(const unsigned char* data, unsigned int dataSize, unsigned int width,
                                    unsigned int height, unsigned int step);
    virtual void capabilitiesChangedEvent(const CameraCapabilities& capabilities);
    virtual void settingsChangedEvent(unsigned int width, unsigned int height, const char* format);
    virtual void calibrationChanged(const double* values, unsigned int count);

private:
    void sendControl(const char* name, int value);
};

extern template class Device<Camera, CameraImpl>;

} // namespace api2
} // namespace korvella
} // namespace tiv
