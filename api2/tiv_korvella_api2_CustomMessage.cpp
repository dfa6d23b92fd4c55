/*
 * Holds one message, the latest, for delivery in the pumping thread and sends outgoing ones
 * straight to the worker. A new arrival replaces the stored id and bytes: if ids 5 and 7 arrive
 * between two pumps, the callback sees 7 alone.
 */
#include "tiv_korvella_api2_CustomMessage.h"

#include "tiv_korvella_api2_Device_p.h"

namespace tiv {
namespace korvella {
namespace api2 {

class CustomMessageImpl : public DeviceImpl<CustomMessage, CustomMessageReader, unsigned int, QByteArray>
{
public:
    using DeviceImpl::DeviceImpl;

    void processCustomMessageEvent() override
    {
        withLatest([this](unsigned int id, const QByteArray& data) {
            _device->customMessageEvent(id, data.constData(), static_cast<unsigned int>(data.size()));
        });
    }
    void setCustomMessage(unsigned int id, const QByteArray& data) override { store(id, data); }
};

template class Device<CustomMessage, CustomMessageImpl>;

CustomMessage::CustomMessage()
    : Device(this)
{
    bindAtConstruction(_comId);
}

CustomMessage::~CustomMessage() = default;

void CustomMessage::setCustomMessage(unsigned int id, const char* data, unsigned int size)
{
    QMutexLocker lock(&_impl->guard());
    // QByteArray copies the bytes, so the caller's buffer may go once this returns.
    boundWorker()->set_custom_message(id, QByteArray(data, static_cast<int>(size)));
}

void CustomMessage::processEvents()
{
    // An unbound object does nothing here, whereas setCustomMessage() throws.
    processOwnKind(&WorkerThread::processCustomMessageEvents);
}

void CustomMessage::customMessageEvent(unsigned int, const char*, unsigned int)
{
}

} // namespace api2
} // namespace korvella
} // namespace tiv
