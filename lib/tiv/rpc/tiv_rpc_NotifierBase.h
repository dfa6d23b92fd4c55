#pragma once

#include "tiv/rpc/tiv_rpc_Exception.h"
#include "tiv/rpc/tiv_rpc_serialization_Serializable.h"

namespace tiv {
namespace rpc {

/// Receives the result of a non-blocking remote call, registered with the client by function name.
/// Held by QSharedPointer created on the concrete type, which deletes it as that type.
class NotifierBase
{
public:
    /// Called in the client's thread with the call's result object and the code the call ended with.
    virtual void notify(const serialization::Serializable &result, ErrorCode code) = 0;

protected:
    // Not virtual: a notifier is never deleted through this base.
    ~NotifierBase() = default;
};

} // namespace rpc
} // namespace tiv
