#pragma once

#include "tiv/rpc/tiv_rpc_ClientInfo.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace tiv {
namespace rpc {

/// Answers the HTTP GET requests that reach a server's port; registered with Server::registerHttpGetHandler.
class HTTPGetHandlerBase
{
public:
    virtual ~HTTPGetHandlerBase() = default;

    /// Fills `page` with the reply body and may set `contentType`. `url` is the request target as sent, `host`
    /// the request's Host value as sent (possibly with a port). An empty page means "not found"; so does
    /// throwing tiv::rpc::Exception(HttpGetNotFound). Throwing Exception(HttpGetRedirect, path) redirects to
    /// that path on the same host; any other exception is answered with "400 Bad Request".
    virtual void handleGet(const QUrl &url, const QString &host, QByteArray &page, QString &contentType,
                           const ClientInfo &client) = 0;
};

} // namespace rpc
} // namespace tiv
