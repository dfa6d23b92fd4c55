#pragma once

namespace tiv {
namespace rpc {
namespace server {

/// Time settings every connection of a listener reads; copied in at each listen request.
struct Config
{
    int clientMsgWaitTime = -1;        ///< ms of silence allowed before the first bytes
    int httpKeepAliveTimeout = -1;     ///< s
    int httpKeepAliveMaxRequests = -1;
    int customTimeout = -1;            ///< s
};

} // namespace server
} // namespace rpc
} // namespace tiv
