#pragma once

#include "tiv/rpc/tiv_rpc_ClientInfo.h"

#include <QByteArray>

namespace tiv {
namespace rpc {

/// Answers raw ("custom") requests that reach a server's port; registered with
/// Server::registerCustomRequestHandler.
class CustomRequestHandlerBase
{
public:
    virtual ~CustomRequestHandlerBase() = default;

    /// `request` holds the bytes of one arrival; `response` is written back as it is, without framing
    /// (nothing when it stays empty). An exception leaves the response empty.
    virtual void handleRequest(const QByteArray &request, QByteArray &response, const ClientInfo &client) = 0;
};

} // namespace rpc
} // namespace tiv
