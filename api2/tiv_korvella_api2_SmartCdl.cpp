/*
 * Receives the corridor document: the worker thread stores it through set_smartCdl(), and the pump
 * later hands it to smartCdlEvent(), which does nothing until a subclass overrides it.
 */
#include "tiv_korvella_api2_SmartCdl.h"

#include "tiv_korvella_api2_DocumentImpl_p.h"

namespace tiv {
namespace korvella {
namespace api2 {

class SmartCdlImpl : public DocumentImpl<SmartCdl, SmartCdlReader>
{
public:
    using DocumentImpl::DocumentImpl;

    void process_smartCdl_event() override { raiseDocument(0, &SmartCdl::smartCdlEvent); }
    void set_smartCdl(const QByteArray& jsonData, const QByteArray& data) override
    {
        storeDocument(0, jsonData, data);
    }
};

// Needs SmartCdlImpl complete, so it follows the class; the header declares this instantiation
// extern.
template class Device<SmartCdl, SmartCdlImpl>;

SmartCdl::SmartCdl()
    : Device(this)
{
    bindAtConstruction(_comId);
}

SmartCdl::SmartCdl(const ComId& id)
    : Device(this)
{
    bindAtConstruction(id);
}

SmartCdl::~SmartCdl() = default;

void SmartCdl::smartCdlEvent(const char*, unsigned int, const char*, unsigned int)
{
}

} // namespace api2
} // namespace korvella
} // namespace tiv
