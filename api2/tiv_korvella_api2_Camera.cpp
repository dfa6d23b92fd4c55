/*
 * Keeps the latest image, capabilities, settings and calibration of one camera and sends commands
 * for it. Arriving data enters through the reader's set methods, and its process methods pass the
 * stored state to the virtual callbacks of Camera. The getters copy out of the same members, while
 * the picture control setters pass a name and a value to the bound worker. One guard protects the
 * stored data and stays locked while a callback runs, so a slow override delays the storing of new
 * data.
 */
#include "tiv_korvella_api2_Camera.h"

#include "tiv_korvella_api2_Device_p.h"
#include "tiv_korvella_api2_ownedcopies_p.h"

#include <QImage>

#include <algorithm>
#include <cstring>

namespace tiv {
namespace korvella {
namespace api2 {

namespace {

const int cameraCount = 4;

// The flag of each control, by the name the capabilities carry.
struct ControlFlag
{
    const char* name;
    // A pointer to member, so one loop can set the matching flag in the capabilities object being
    // built.
    bool CameraCapabilities::*flag;
};
// Names are matched exactly, including case. The commands sent through sendControl spell the
// longer names in lower case ("autofocus", not "autoFocus"), so this table cannot supply them.
const ControlFlag controlFlags[] = {
    {"brightness", &CameraCapabilities::brightness},
    {"contrast", &CameraCapabilities::contrast},
    {"saturation", &CameraCapabilities::saturation},
    {"autoWhiteBalance", &CameraCapabilities::autoWhiteBalance},
    {"gain", &CameraCapabilities::gain},
    {"whiteBalanceTemperature", &CameraCapabilities::whiteBalanceTemperature},
    {"backlightCompensation", &CameraCapabilities::backlightCompensation},
    {"autoExposure", &CameraCapabilities::autoExposure},
    {"exposure", &CameraCapabilities::exposure},
    {"autoFocus", &CameraCapabilities::autoFocus},
    {"focus", &CameraCapabilities::focus},
    {"sharpness", &CameraCapabilities::sharpness},
};

} // namespace

/// Camera's reader: the latest image, capabilities, settings and calibration of its camera number.
class CameraImpl : public NumberedDeviceImpl<Camera, CameraReader>
{
public:
    explicit CameraImpl(Camera* device)
        : NumberedDeviceImpl(device, 0)
    {
    }

    // Copies the number and the received data to another reader with both guards held, so neither
    // side changes midway. The other reader keeps its own decoding and BGR switches and its own
    // new-image flag.
    void clone(CameraReader* other) const override
    {
        QMutexLocker lock(&_guard);
        auto* const copy = static_cast<CameraImpl*>(other);
        QMutexLocker otherLock(&copy->_guard);
        copy->_number = _number;
        copy->_image = _image;
        copy->_width = _width;
        copy->_height = _height;
        copy->_step = _step;
        copy->_settingsWidth = _settingsWidth;
        copy->_settingsHeight = _settingsHeight;
        copy->_settingsFormat = _settingsFormat;
        copy->_capabilities = _capabilities;
        copy->_calibration = _calibration;
    }

    void processImageEvent() override
    {
        // Held through the callback, so that the data pointer stays valid and the sizes belong to
        // the same image.
        QMutexLocker lock(&_guard);
        _device->imageReceivedEvent(reinterpret_cast<const unsigned char*>(_image.constData()),
                                    static_cast<unsigned int>(_image.size()), _width, _height, _step);
    }
    void processCapabilitiesEvent() override
    {
        QMutexLocker lock(&_guard);
        _device->capabilitiesChangedEvent(_capabilities);
    }
    void processSettingsEvent() override
    {
        QMutexLocker lock(&_guard);
        _device->settingsChangedEvent(_settingsWidth, _settingsHeight, _settingsFormat.constData());
    }
    void processCalibrationEvent() override
    {
        QMutexLocker lock(&_guard);
        _device->calibrationChanged(_calibration.constData(), static_cast<unsigned int>(_calibration.size()));
    }

    void setImage(const QByteArray& data, unsigned int, unsigned int, unsigned int, const QString& format) override
    {
        // Only JPEG frames are taken; the size that travels with them is not used.
        if (!format.contains(QLatin1String("jpg")) && !format.contains(QLatin1String("jpeg")))
            return;
        QMutexLocker lock(&_guard);
        if (!_decode) {
            _image = data;
            _width = 0;
            _height = 0;
            _step = static_cast<unsigned int>(data.size());
            _newImage = true;
            return;
        }
        QImage image;
        // A frame that cannot be decoded is dropped, and the previous image, its sizes and the
        // new-image flag stay as they were.
        if (!image.loadFromData(data, "jpg"))
            return;
        if (_bgr)
            image = image.rgbSwapped();
        // Copies the pixels, because the local QImage frees them on return. QImage pads each line
        // to a multiple of 4 bytes, so an 8-bit grey image 10 pixels wide has a step of 12.
        // Readers must therefore advance by step from line to line, not by width.
        _image = QByteArray(reinterpret_cast<const char*>(image.constBits()), static_cast<int>(image.sizeInBytes()));
        _width = static_cast<unsigned int>(image.width());
        _height = static_cast<unsigned int>(image.height());
        _step = static_cast<unsigned int>(image.bytesPerLine());
        _newImage = true;
    }

    void setCapabilities(const QString& cameraName, const QMap<QString, QVector<QSize>>& capabilities,
                         const QStringList& controls) override
    {
        CameraCapabilities received;
        // The default constructor has already allocated an empty name, which would leak if it were
        // simply overwritten.
        delete[] received.cameraName;
        received.cameraName = copyText(cameraName.toLatin1().constData());
        // Flattens the map into one entry per pair of format and size, in key order. A format with
        // three sizes followed by one with two gives five entries, each with its own copy of the
        // format name.
        for (auto format = capabilities.cbegin(); format != capabilities.cend(); ++format) {
            const QByteArray formatName = format.key().toLatin1();
            for (const QSize& size : format.value())
                received.addFormat(CameraFormat(static_cast<unsigned int>(size.width()),
                                                static_cast<unsigned int>(size.height()), formatName.constData()));
        }
        // A new object starts with each flag false, so a control that is missing from the list
        // stays off, and a listed name that is not in the table is ignored.
        for (const ControlFlag& control : controlFlags) {
            if (controls.contains(QLatin1String(control.name)))
                received.*control.flag = true;
        }
        // Locked only now, so that building the list does not hold up other users of the guard.
        // The assignment makes deep copies, and received frees its own arrays on return.
        QMutexLocker lock(&_guard);
        _capabilities = received;
    }

    void setSettings(unsigned int width, unsigned int height, const QString& format) override
    {
        QMutexLocker lock(&_guard);
        _settingsWidth = width;
        _settingsHeight = height;
        _settingsFormat = format.toLatin1();
    }

    void setCalibration(const QVector<double>& calibration) override
    {
        QMutexLocker lock(&_guard);
        _calibration = calibration;
    }

    // The rest is used by Camera under the guard.
    /// Stores n; false when it was the stored number already.

    /// Empties capabilities, settings and calibration and reports each; the image stays.
    void resetDescription()
    {
        // Each process method called below locks the guard again, so this works only with a
        // recursive mutex. The outer lock keeps new data from being stored between the three
        // resets.
        QMutexLocker lock(&_guard);
        _capabilities = CameraCapabilities();
        processCapabilitiesEvent();
        _settingsWidth = 0;
        _settingsHeight = 0;
        _settingsFormat.clear();
        processSettingsEvent();
        _calibration.clear();
        processCalibrationEvent();
    }

    // Set when an image is stored and cleared by getImage; the image callback leaves it alone.
    bool _newImage = false;
    CameraCapabilities _capabilities;
    // Decoded pixels or JPEG bytes, depending on the value of _decode when the image was stored.
    QByteArray _image;
    unsigned int _width = 0;
    unsigned int _height = 0;
    unsigned int _step = 0;
    unsigned int _settingsWidth = 0;
    unsigned int _settingsHeight = 0;
    QByteArray _settingsFormat;
    QVector<double> _calibration;
    bool _bgr = false;
    bool _decode = true;
};

// The header declares this instantiation extern. It has to be here, where CameraImpl is a complete
// type.
template class Device<Camera, CameraImpl>;

Camera::Camera()
    : Device(this)
{
    bindAtConstruction(_comId);
}

Camera::Camera(const ComId& id)
    : Device(this)
{
    bindAtConstruction(id);
}

Camera::~Camera() = default;

int Camera::numCameras()
{
    return cameraCount;
}

void Camera::setCameraNumber(int n)
{
    if (n < 0)
        n = -1;
    if (n >= cameraCount)
        throw KorvellaException("camera number out of range");
    // Setting the current number again ends here, with no reset, no callbacks and no new
    // registration.
    if (!_impl->changeNumber(n))
        return;
    WorkerThread* const worker = boundWorker();
    // The reader is off the worker while its description is emptied and is added only afterwards,
    // so that the reset cannot wipe data received for the new camera.
    _impl->removeFrom(*worker);
    _impl->resetDescription();
    _impl->addTo(*worker);
}

int Camera::cameraNumber() const
{
    return _impl->number();
}

void Camera::setReadWrite()
{
    WorkerThread* const worker = boundWorker();
    // Removed first, so that a reader which is still registered is not added a second time.
    _impl->removeFrom(*worker);
    _impl->addTo(*worker);
}

void Camera::setWriteOnly()
{
    _impl->removeFrom(*boundWorker());
}

bool Camera::isLocalConnection() const
{
    return boundWorker()->isLocalConnection();
}

void Camera::processEvents()
{
    const int n = _impl->number();
    // Without a camera there is nothing to deliver, and the cast would turn -1 into the largest
    // unsigned number.
    if (n >= 0)
        processOwnKind(&WorkerThread::processCameraEvents, static_cast<unsigned int>(n));
}

void Camera::setJPGDecodingEnabled(bool enable)
{
    QMutexLocker lock(&_impl->guard());
    _impl->_decode = enable;
}

bool Camera::isJPGDecodingEnabled() const
{
    QMutexLocker lock(&_impl->guard());
    return _impl->_decode;
}

void Camera::setBGREnabled(bool enable)
{
    QMutexLocker lock(&_impl->guard());
    _impl->_bgr = enable;
}

bool Camera::isBGRenabled() const
{
    QMutexLocker lock(&_impl->guard());
    return _impl->_bgr;
}

bool Camera::isNewImageAvailable(unsigned int* dataSize) const
{
    // The size is reported even when the image is not new, so a caller can use it to allocate a
    // buffer. A larger image may still arrive before getImage is called, which then returns false.
    QMutexLocker lock(&_impl->guard());
    *dataSize = static_cast<unsigned int>(_impl->_image.size());
    return _impl->_newImage;
}

bool Camera::getImage(unsigned char** buffer, unsigned int bufferSize, unsigned int* width, unsigned int* height,
                      unsigned int* step)
{
    QMutexLocker lock(&_impl->guard());
    // Cleared even if the buffer turns out too small. With 1000 bytes of room for a 1500-byte
    // image, 1000 bytes are copied, the result is false, and the image no longer counts as new.
    _impl->_newImage = false;
    const unsigned int size = static_cast<unsigned int>(_impl->_image.size());
    const unsigned int copied = std::min(bufferSize, size);
    // With no image or no room, the buffer pointer is not touched.
    if (copied)
        std::memcpy(*buffer, _impl->_image.constData(), copied);
    *width = _impl->_width;
    *height = _impl->_height;
    *step = _impl->_step;
    return bufferSize >= size;
}

CameraCapabilities Camera::capabilities() const
{
    // The returned object is a deep copy made before the lock is released, so the caller can keep
    // it while new capabilities arrive.
    QMutexLocker lock(&_impl->guard());
    return _impl->_capabilities;
}

unsigned int Camera::calibration(double** values, unsigned int count)
{
    QMutexLocker lock(&_impl->guard());
    // With room for 12 values and 9 stored, 9 are copied and returned, and the last 3 places keep
    // their old content.
    const unsigned int copied = std::min(count, static_cast<unsigned int>(_impl->_calibration.size()));
    std::copy_n(_impl->_calibration.constBegin(), copied, *values);
    return copied;
}

void Camera::setFormat(unsigned int width, unsigned int height, const char* format)
{
    QMutexLocker lock(&_impl->guard());
    boundWorker()->set_set_camera_settings(static_cast<unsigned int>(_impl->number()), width, height,
                                           QString::fromLatin1(format));
}

// Common path of the picture control setters. The value goes out as given, without a look at its
// range or at the capability flags; the on/off setters pass 1 or 0.
void Camera::sendControl(const char* name, int value)
{
    QMutexLocker lock(&_impl->guard());
    boundWorker()->set_set_camera_control(static_cast<unsigned int>(_impl->number()), QString::fromLatin1(name), value);
}

void Camera::setBrightness(int value)
{
    sendControl("brightness", value);
}

void Camera::setContrast(int value)
{
    sendControl("contrast", value);
}

void Camera::setSaturation(int value)
{
    sendControl("saturation", value);
}

void Camera::setAutoWhiteBalanceEnabled(bool enable)
{
    sendControl("autowhitebalance", enable ? 1 : 0);
}

void Camera::setGain(int value)
{
    sendControl("gain", value);
}

void Camera::setWhiteBalanceTemperature(int value)
{
    sendControl("whitebalancetemperature", value);
}

void Camera::setBacklightCompensation(int value)
{
    sendControl("backlightcompensation", value);
}

void Camera::setAutoExposureEnabled(bool enable)
{
    sendControl("autoexposure", enable ? 1 : 0);
}

void Camera::setExposure(int value)
{
    sendControl("exposure", value);
}

void Camera::setAutoFocusEnabled(bool enable)
{
    sendControl("autofocus", enable ? 1 : 0);
}

void Camera::setFocus(int value)
{
    sendControl("focus", value);
}

void Camera::setSharpness(int value)
{
    sendControl("sharpness", value);
}

void Camera::setJPGImage(const unsigned char* data, unsigned int dataSize)
{
    QMutexLocker lock(&_impl->guard());
    // QByteArray copies the bytes, so the caller may free data after the call. The format "jpg" is
    // one that setImage accepts, and the zero sizes do no harm because setImage ignores them.
    boundWorker()->set_image(static_cast<unsigned int>(_impl->number()),
                             QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(dataSize)), 0, 0, 0,
                             QStringLiteral("jpg"));
}

// The default callbacks do nothing, so a subclass overrides just those it needs.
void Camera::imageReceivedEvent(const unsigned char*, unsigned int, unsigned int, unsigned int, unsigned int)
{
}

void Camera::capabilitiesChangedEvent(const CameraCapabilities&)
{
}

void Camera::settingsChangedEvent(unsigned int, unsigned int, const char*)
{
}

void Camera::calibrationChanged(const double*, unsigned int)
{
}

} // namespace api2
} // namespace korvella
} // namespace tiv
