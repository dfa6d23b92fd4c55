#pragma once

#include "tiv_korvella_api2_Device.h"

namespace tiv {
namespace korvella {
namespace api2 {

/// What the two gyroscope channels share: the latest angle and turn rate, and a pump of their own kind.
template<typename Public, typename Impl>
class GyroscopeDevice : public Device<Public, Impl>
{
public:
    float angle() const;
    float rate() const;
    /// Delivers only this channel's pending value on this connection.
    void processEvents();

protected:
    using Device<Public, Impl>::Device;
};

} // namespace api2
} // namespace korvella
} // namespace tiv
