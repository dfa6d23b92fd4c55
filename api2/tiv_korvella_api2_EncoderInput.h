#pragma once

#include "tiv_korvella_api2_Device.h"

namespace tiv {
namespace korvella {
namespace api2 {

class EncoderInputImpl;

/// An encoder on the fourth motor channel (motor 3): reports only changes.
class EncoderInput : public Device<EncoderInput, EncoderInputImpl>
{
public:
    /// Binds to connection 1.
    EncoderInput();
    ~EncoderInput() override;

    void resetPosition(int position);
    int position() const;
    /// Truncated toward zero.
    int velocity() const;
    /// Always throws "EncoderInput::setPosition not implemented yet".
    void setPosition(int position, int speed);
    void setVelocity(int velocity);

    /// Raised only after a reading changed.
    virtual void readingsChangedEvent(int velocity, int position, float current);
};

extern template class Device<EncoderInput, EncoderInputImpl>;

} // namespace api2
} // namespace korvella
} // namespace tiv
