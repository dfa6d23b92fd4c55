/*
 * Stores an error text for the robot API.
 */
#include "tiv_korvella_api2_KorvellaException.h"

namespace tiv {
namespace korvella {
namespace api2 {

KorvellaException::KorvellaException(const char* message)
    : _message(message)
{
}

KorvellaException::~KorvellaException() = default;

const char* KorvellaException::what() const noexcept
{
    // The pointer belongs to _message and is valid only while this exception object lives.
    return _message.c_str();
}

} // namespace api2
} // namespace korvella
} // namespace tiv
