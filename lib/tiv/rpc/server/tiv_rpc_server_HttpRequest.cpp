/*
 * Splits a request at its line feeds and fills an HttpRequest in one pass, looking only at the
 * first two space-separated words of each line; nothing is rejected, so a request without usable
 * lines comes back with the defaults.
 */
#include "tiv/rpc/server/tiv_rpc_server_HttpRequest.h"

#include <QStringList>

namespace tiv {
namespace rpc {
namespace server {

HttpRequest HttpRequest::parse(const QByteArray &bytes)
{
    HttpRequest request;
    const QList<QByteArray> lines = bytes.split('\n');
    for (QByteArray line : lines) {
        // Only a CR is a line end's remainder; any other last character belongs to the line.
        if (line.endsWith('\r'))
            line.chop(1);
        // Text behind a zero byte is dropped for this line only; the next line is read as usual.
        const int zero = line.indexOf('\0');
        if (zero >= 0)
            line.truncate(zero);
        // Empty parts are kept, so two spaces after GET give an empty target.
        const QStringList words = QString::fromUtf8(line).split(QLatin1Char(' '), Qt::KeepEmptyParts);
        if (words.size() < 2)
            continue;
        const QString &first = words.at(0);
        if (first.compare(QLatin1String("GET"), Qt::CaseInsensitive) == 0) {
            request.target = words.at(1);
        } else if (first.compare(QLatin1String("Host:"), Qt::CaseInsensitive) == 0) {
            request.host = words.at(1);
        } else if (first.compare(QLatin1String("Connection:"), Qt::CaseInsensitive) == 0) {
            request.keepAlive =
                words.at(1).compare(QLatin1String("keep-alive"), Qt::CaseInsensitive) == 0 ? KeepAliveAsked : Close;
        }
    }
    return request;
}

} // namespace server
} // namespace rpc
} // namespace tiv
