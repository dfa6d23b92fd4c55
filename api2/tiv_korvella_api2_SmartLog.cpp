/*
 * Sends requests to the log service and receives its answers, which the worker thread stores and
 * the pump passes to smartLogEvent(). Nothing here matches an answer to its request.
 */
#include "tiv_korvella_api2_SmartLog.h"

#include "tiv_korvella_api2_DocumentImpl_p.h"

namespace tiv {
namespace korvella {
namespace api2 {

class SmartLogImpl : public DocumentImpl<SmartLog, SmartLogReader>
{
public:
    using DocumentImpl::DocumentImpl;

    void process_smartLog_event() override { raiseDocument(0, &SmartLog::smartLogEvent); }
    void set_smartLog(const QByteArray& jsonData, const QByteArray& data) override
    {
        storeDocument(0, jsonData, data);
    }
};

template class Device<SmartLog, SmartLogImpl>;

SmartLog::SmartLog()
    : Device(this)
{
    bindAtConstruction(_comId);
}

SmartLog::SmartLog(const ComId& id)
    : Device(this)
{
    bindAtConstruction(id);
}

SmartLog::~SmartLog() = default;

void SmartLog::sendRequest(const char* jsonData, unsigned int jsonDataSize)
{
    // Taken before boundWorker() and kept until sendDocument() returns, so that finding the worker
    // and using it form one step.
    QMutexLocker lock(&_impl->guard());
    sendDocument(*boundWorker(), 3, jsonData, jsonDataSize, nullptr, 0);
}

void SmartLog::smartLogEvent(const char*, unsigned int, const char*, unsigned int)
{
}

} // namespace api2
} // namespace korvella
} // namespace tiv
