#pragma once

#include "tiv_korvella_api2_ComObject.h"

namespace tiv {
namespace korvella {
namespace api2 {

/// Asks the robot to shut down.
class Shutdown : public ComObject
{
public:
    /// Binds to connection 1.
    Shutdown();
    explicit Shutdown(const ComId& id);
    ~Shutdown() override;

    /// Stores id; throws KorvellaException("Invalid comID") when a non-null id names no connection.
    void setComId(const ComId& id);
    void shutdown();
};

} // namespace api2
} // namespace korvella
} // namespace tiv
