#pragma once

#include "tiv_korvella_api2_ComId.h"

namespace tiv {
namespace korvella {
namespace api2 {

/// Base of everything bound to one connection: holds the id of that connection (1, the first connection of
/// the process, unless a subclass binds it elsewhere).
class ComObject
{
public:
    ComObject();
    virtual ~ComObject();

protected:
    ComId _comId;
};

} // namespace api2
} // namespace korvella
} // namespace tiv
