#pragma once

#include <QByteArray>
#include <QString>

namespace tiv {
namespace rpc {
namespace server {

/// The parts of one HTTP request the server uses: the GET target, the Host value and the Connection wish.
struct HttpRequest
{
    enum KeepAlive { NoConnectionLine = -1, Close = 0, KeepAliveAsked = 1 };

    /// Empty when the request has no GET line with a target.
    QString target;
    QString host;
    KeepAlive keepAlive = NoConnectionLine;

    /// Reads the lines of `bytes`; a later line of a kind overrides an earlier one, other lines are ignored.
    static HttpRequest parse(const QByteArray &bytes);
};

} // namespace server
} // namespace rpc
} // namespace tiv
