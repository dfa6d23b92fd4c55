#pragma once

#include "tiv_korvella_api2_Device_p.h"
#include "tiv_korvella_api2_GyroscopeDevice.h"

namespace tiv {
namespace korvella {
namespace api2 {

/// A gyroscope channel's reader: angle and rate. The channel's reader interface names its operations; Impl
/// overrides them with store() and raise().
template<typename Public, typename Reader>
using GyroscopeImplBase = DeviceImpl<Public, Reader, float, float>;

template<typename Public, typename Impl>
float GyroscopeDevice<Public, Impl>::angle() const
{
    return std::get<0>(this->_impl->latest());
}

template<typename Public, typename Impl>
float GyroscopeDevice<Public, Impl>::rate() const
{
    return std::get<1>(this->_impl->latest());
}

template<typename Public, typename Impl>
void GyroscopeDevice<Public, Impl>::processEvents()
{
    this->processOwnKind(Impl::processKind);
}

} // namespace api2
} // namespace korvella
} // namespace tiv
