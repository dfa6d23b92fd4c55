/*
 * Stores readings of the localisation sensor for polling and events, and sends its settings. Since
 * the command carries room id and calibration together, each setter combines its new value with
 * the stored other one.
 */
#include "tiv_korvella_api2_NorthStar.h"

#include "tiv_korvella_api2_Device_p.h"

namespace tiv {
namespace korvella {
namespace api2 {

class NorthStarImpl : public DeviceImpl<NorthStar, NorthStarReader, NorthStarReadings>
{
public:
    using DeviceImpl::DeviceImpl;

    void processNorthStarEvent() override { raise(&NorthStar::readingsEvent); }
    void setNorthStarReadings(unsigned int sequenceNumber, unsigned int roomId, unsigned int numSpotsVisible,
                              float posX, float posY, float posTheta, unsigned int magSpot0,
                              unsigned int magSpot1) override
    {
        // Aggregate initialisation: the values must follow the member order of NorthStarReadings.
        store(NorthStarReadings{sequenceNumber, roomId, numSpotsVisible, posX, posY, posTheta, magSpot0, magSpot1});
    }

    /// Sends both settings once the connection is known, then stores them; call under the guard.
    void sendSettings(WorkerThread& worker, unsigned int roomId, float ceilingCal)
    {
        worker.set_set_northstar_parameters(roomId, ceilingCal);
        _roomId = roomId;
        _ceilingCal = ceilingCal;
    }

    // The last settings sent, independent of the roomId in incoming readings. On a new object,
    // setRoomId(5) sends 5 and 2.8; setCeilingCal(3) then sends 5 and 3.
    unsigned int _roomId = 0;
    float _ceilingCal = 2.8f;
};

template class Device<NorthStar, NorthStarImpl>;

NorthStar::NorthStar()
    : Device(this)
{
    bindAtConstruction(_comId);
}

NorthStar::~NorthStar() = default;

NorthStarReadings NorthStar::readings() const
{
    return std::get<0>(_impl->latest());
}

void NorthStar::setRoomId(unsigned int roomId)
{
    QMutexLocker lock(&_impl->guard());
    _impl->sendSettings(*boundWorker(), roomId, _impl->_ceilingCal);
}

void NorthStar::setCeilingCal(float ceilingCal)
{
    // Held across reading the stored room id, sending and storing, so a concurrent setRoomId
    // cannot be overwritten with an old value.
    QMutexLocker lock(&_impl->guard());
    _impl->sendSettings(*boundWorker(), _impl->_roomId, ceilingCal);
}

void NorthStar::readingsEvent(const NorthStarReadings&)
{
}

} // namespace api2
} // namespace korvella
} // namespace tiv
