#pragma once

#include "tiv_korvella_api2_Device.h"

namespace tiv {
namespace korvella {
namespace api2 {

class BumperImpl;

/// The robot's bumper.
class Bumper : public Device<Bumper, BumperImpl>
{
public:
    /// Binds to connection 1.
    Bumper();
    explicit Bumper(const ComId& id);
    ~Bumper() override;

    bool value() const;
    /// Delivers only the pending bumper state of this connection.
    void processEvents();

    /// Raised whenever a bumper state arrived, changed or not.
    virtual void bumperEvent(bool hit);
};

extern template class Device<Bumper, BumperImpl>;

} // namespace api2
} // namespace korvella
} // namespace tiv
