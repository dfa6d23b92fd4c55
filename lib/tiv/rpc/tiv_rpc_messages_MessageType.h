#pragma once

#include <QtGlobal>

namespace tiv {
namespace rpc {
namespace messages {

/// The one-byte type code at the start of every frame; one value per codec class.
enum class MessageType : quint8 {
    Configuration = 0,
    RPCRequest = 1,
    RPCResponse = 2,
    Topic = 3,
    RegisterChannel = 4,
    UnregisterChannel = 5
};

} // namespace messages
} // namespace rpc
} // namespace tiv
