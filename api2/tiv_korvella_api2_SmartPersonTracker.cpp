/*
 * Passes the tracked persons from the worker thread to the program: set_smartPersonTracker()
 * stores a document, and process_smartPersonTracker_event() hands it to the virtual event when the
 * pump runs.
 */
#include "tiv_korvella_api2_SmartPersonTracker.h"

#include "tiv_korvella_api2_DocumentImpl_p.h"

namespace tiv {
namespace korvella {
namespace api2 {

class SmartPersonTrackerImpl : public DocumentImpl<SmartPersonTracker, SmartPersonTrackerReader>
{
public:
    using DocumentImpl::DocumentImpl;

    void process_smartPersonTracker_event() override { raiseDocument(0, &SmartPersonTracker::smartPersonTrackerEvent); }
    void set_smartPersonTracker(const QByteArray& jsonData, const QByteArray& data) override
    {
        // The same slot that raiseDocument() reads above; this class has one document kind.
        storeDocument(0, jsonData, data);
    }
};

template class Device<SmartPersonTracker, SmartPersonTrackerImpl>;

SmartPersonTracker::SmartPersonTracker()
    : Device(this)
{
    bindAtConstruction(_comId);
}

SmartPersonTracker::SmartPersonTracker(const ComId& id)
    : Device(this)
{
    bindAtConstruction(id);
}

SmartPersonTracker::~SmartPersonTracker() = default;

// Empty rather than pure virtual, so the class also works without a subclass.
void SmartPersonTracker::smartPersonTrackerEvent(const char*, unsigned int, const char*, unsigned int)
{
}

} // namespace api2
} // namespace korvella
} // namespace tiv
