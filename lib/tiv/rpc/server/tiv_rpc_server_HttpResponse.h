#pragma once

#include "tiv/rpc/tiv_rpc_ClientInfo.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace tiv {
namespace rpc {

class HTTPGetHandlerBase;

namespace server {

/// The reply to one HTTP GET request: status line, content lines and page. The connection adds the lines
/// that concern itself (server, length, keep-alive).
struct HttpResponse
{
    /// Latin-1 text, every line ended by CR LF, without the blank line that ends the header.
    QString header;
    QByteArray page;

    /// Asks the handler (none: nothing is found) and turns its answer into the page or one of the status
    /// pages of the server at `port`. Whatever the handler throws becomes a reply.
    static HttpResponse forRequest(HTTPGetHandlerBase *handler, const QUrl &url, const QString &host,
                                   const ClientInfo &client, quint16 port);
};

} // namespace server
} // namespace rpc
} // namespace tiv
