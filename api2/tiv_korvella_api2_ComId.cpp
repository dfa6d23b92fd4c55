#include "tiv_korvella_api2_ComId.h"

namespace tiv {
namespace korvella {
namespace api2 {

qint32 ComId::g_id = 1;

} // namespace api2
} // namespace korvella
} // namespace tiv
