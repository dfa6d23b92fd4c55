/*
 * Handles three kinds of incoming planner documents and sends requests the other way. The worker
 * thread stores each kind in a slot of its own, and the pump raises the matching event from that
 * slot, so a new cost map does not replace a plan. sendRequest() does not wait for the answer,
 * which arrives later through smartNavigationPlanner_responseEvent().
 */
#include "tiv_korvella_api2_SmartNavigationPlanner.h"

#include "tiv_korvella_api2_DocumentImpl_p.h"

namespace tiv {
namespace korvella {
namespace api2 {

namespace {

// Slot numbers 0 to 2 within this class, not topic numbers: topic 32 fills Plan, topic 0 fills
// Response and topic 36 fills CostMap. PlannerTopicCount, here 3, sizes the base class and has to
// stay last.
enum PlannerTopic { Plan, Response, CostMap, PlannerTopicCount };
const int requestTopic = 48;

} // namespace

class SmartNavigationPlannerImpl
    : public DocumentImpl<SmartNavigationPlanner, SmartNavigationPlannerReader, PlannerTopicCount>
{
public:
    using DocumentImpl::DocumentImpl;

    void process_smartNavigationPlanner_event() override
    {
        raiseDocument(Plan, &SmartNavigationPlanner::smartNavigationPlannerEvent);
    }
    void set_smartNavigationPlanner(const QByteArray& jsonData, const QByteArray& data) override
    {
        storeDocument(Plan, jsonData, data);
    }
    void process_smartNavigationPlanner_response_event() override
    {
        raiseDocument(Response, &SmartNavigationPlanner::smartNavigationPlanner_responseEvent);
    }
    void set_smartNavigationPlanner_response(const QByteArray& jsonData, const QByteArray& data) override
    {
        storeDocument(Response, jsonData, data);
    }
    void process_smartNavigationCostMap_event() override
    {
        raiseDocument(CostMap, &SmartNavigationPlanner::smartNavigationCostMapEvent);
    }
    void set_smartNavigationCostMap(const QByteArray& jsonData, const QByteArray& data) override
    {
        storeDocument(CostMap, jsonData, data);
    }
};

template class Device<SmartNavigationPlanner, SmartNavigationPlannerImpl>;

SmartNavigationPlanner::SmartNavigationPlanner()
    : Device(this)
{
    bindAtConstruction(_comId);
}

SmartNavigationPlanner::SmartNavigationPlanner(const ComId& id)
    : Device(this)
{
    bindAtConstruction(id);
}

SmartNavigationPlanner::~SmartNavigationPlanner() = default;

void SmartNavigationPlanner::sendRequest(const char* jsonData, unsigned int jsonDataSize)
{
    // Covers both the lookup of the worker and the send, so the two form one step.
    QMutexLocker lock(&_impl->guard());
    sendDocument(*boundWorker(), requestTopic, jsonData, jsonDataSize, nullptr, 0);
}

void SmartNavigationPlanner::smartNavigationPlannerEvent(const char*, unsigned int, const char*, unsigned int)
{
}

void SmartNavigationPlanner::smartNavigationPlanner_responseEvent(const char*, unsigned int, const char*, unsigned int)
{
}

void SmartNavigationPlanner::smartNavigationCostMapEvent(const char*, unsigned int, const char*, unsigned int)
{
}

} // namespace api2
} // namespace korvella
} // namespace tiv
