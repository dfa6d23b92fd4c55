/*
 * Stores the incoming JSON document with its data part and raises it in the pumping thread, while
 * outgoing documents go directly to the worker.
 */
#include "tiv_korvella_api2_CustomVis.h"

#include "tiv_korvella_api2_DocumentImpl_p.h"

namespace tiv {
namespace korvella {
namespace api2 {

class CustomVisImpl : public DocumentImpl<CustomVis, CustomVisReader>
{
public:
    using DocumentImpl::DocumentImpl;

    // Index 0 has to match the one set_customVis() stores under, or the callback would not get the
    // arrived document.
    void process_customVis_event() override { raiseDocument(0, &CustomVis::customVisEvent); }
    void set_customVis(const QByteArray& jsonData, const QByteArray& data) override
    {
        storeDocument(0, jsonData, data);
    }
};

template class Device<CustomVis, CustomVisImpl>;

CustomVis::CustomVis()
    : Device(this)
{
    bindAtConstruction(_comId);
}

CustomVis::CustomVis(const ComId& id)
    : Device(this)
{
    // An id without a connection does not throw here; a later setCustomVisData() does.
    bindAtConstruction(id);
}

CustomVis::~CustomVis() = default;

void CustomVis::setCustomVisData(const char* jsonData, unsigned int jsonDataSize, const char* data,
                                 unsigned int dataSize)
{
    QMutexLocker lock(&_impl->guard());
    sendDocument(*boundWorker(), 34, jsonData, jsonDataSize, data, dataSize);
}

void CustomVis::customVisEvent(const char*, unsigned int, const char*, unsigned int)
{
}

} // namespace api2
} // namespace korvella
} // namespace tiv
