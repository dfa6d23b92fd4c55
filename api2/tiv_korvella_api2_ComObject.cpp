#include "tiv_korvella_api2_ComObject.h"

namespace tiv {
namespace korvella {
namespace api2 {

ComObject::ComObject()
    : _comId(1)
{
}

ComObject::~ComObject() = default;

} // namespace api2
} // namespace korvella
} // namespace tiv
