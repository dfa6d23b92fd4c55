/*
 * Turns the outcome of a GET handler into a header and a page. The texts for 200, 301, 400 and 404
 * are built once, on first use, and then shared; a reply works on copies, with peer text escaped
 * for the place it goes to, HTML or header line. A page that is not empty gives 200, and a
 * redirect with a target gives 301 if the Host value is plain. An empty page, a not-found
 * exception or no handler gives 404, and whatever else is thrown gives 400.
 */
#include "tiv/rpc/server/tiv_rpc_server_HttpResponse.h"

#include "tiv/rpc/tiv_rpc_Exception.h"
#include "tiv/rpc/tiv_rpc_HTTPGetHandlerBase.h"

#include <QStringList>

namespace tiv {
namespace rpc {
namespace server {

namespace {

const QString &status200ResponseHeader()
{
    static const QString text = QStringLiteral("HTTP/1.1 200 OK\r\n");
    return text;
}

const QString &status404ResponseHeader()
{
    static const QString text = QStringLiteral("HTTP/1.1 404 Not Found\r\nContent-Type: text/html; charset=UTF-8\r\n");
    return text;
}

const QString &status400ResponseHeader()
{
    static const QString text =
        QStringLiteral("HTTP/1.1 400 Bad Request\r\nContent-Type: text/html; charset=UTF-8\r\n");
    return text;
}

const QString &status301ResponseHeader()
{
    static const QString text = QStringLiteral(
        "HTTP/1.1 301 Moved Permanently\r\nLocation: %1\r\nContent-Type: text/html; charset=UTF-8\r\n");
    return text;
}

// The three status pages differ only in title, heading, message and the placeholders of the address line.
QString statusPage(const QString &title, const QString &heading, const QString &message, const QString &address)
{
    // Joined with + and not with arg(), because message and address bring their own %1 to %3,
    // which have to survive until fill() runs for a reply.
    return QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\n"
                          "<html>\n"
                          "  <head>\n"
                          "    <title>") + title + QStringLiteral("</title>\n"
                          "    <meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">\n"
                          "  </head>\n"
                          "  <body>\n"
                          "    <h1>") + heading + QStringLiteral("</h1>\n"
                          "    <p>") + message + QStringLiteral("</p>\n"
                          "    <hr>\n"
                          "    <address>TIV RPC Server at ") + address + QStringLiteral("</address>\n"
                          "  </body>\n"
                          "</html>\n");
}

const QString &status404ResponsePage()
{
    static const QString text = statusPage(QStringLiteral("404 Not Found"), QStringLiteral("Not Found"),
                                           QStringLiteral("The requested URL %1 was not found on this server."),
                                           QStringLiteral("%2 Port %3"));
    return text;
}

const QString &status400ResponsePage()
{
    // No path is shown on this page, so the host is %1 and the port %2, one lower than on the
    // other two pages; the value lists handed to fill() follow this numbering.
    static const QString text =
        statusPage(QStringLiteral("400 Bad Request"), QStringLiteral("Bad Request"),
                   QStringLiteral("Your browser sent a request that this server could not understand."),
                   QStringLiteral("%1 Port %2"));
    return text;
}

const QString &status301ResponsePage()
{
    static const QString text = statusPage(QStringLiteral("301 Moved Permanently"),
                                           QStringLiteral("Moved Permanently"),
                                           QStringLiteral("The document has moved <a href=\"%1\">here</a>."),
                                           QStringLiteral("%2 Port %3"));
    return text;
}

// Fills %1 to %9 in one pass, so a value that itself holds "%2" stays as it is.
QString fill(const QString &text, const QStringList &values)
{
    QString filled;
    filled.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('%') && i + 1 < text.size()) {
            // digitValue() gives -1 for a character that is no digit, and a number above the count
            // of values fails the test as well, so such a percent sign is copied as it stands.
            // With two values a and b, "%2 Port %3" becomes "b Port %3".
            const int number = text.at(i + 1).digitValue();
            if (number >= 1 && number <= values.size()) {
                filled += values.at(number - 1);
                ++i;
                continue;
            }
        }
        filled += text.at(i);
    }
    return filled;
}

// Peer text on a page is shown, never interpreted.
QString html(const QString &text)
{
    return text.toHtmlEscaped();
}

// Host values that may go into a Location: letters, digits and the characters of names, ports and
// IPv6 literals.
bool isPlainHost(const QString &host)
{
    for (const QChar c : host) {
        const bool plain = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                           QStringLiteral(".-:[]").contains(c);
        if (!plain)
            return false;
    }
    return true;
}

// The Location header line carries no control or other character that could end the line early.
QString headerSafe(const QString &location)
{
    // The percent sign is left alone so that an escape already present is not encoded twice:
    // "/a%20b" stays, "/a b" becomes "/a%20b" and a line feed becomes "%0A". The result is pure
    // ASCII, so fromLatin1() loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(location, QByteArrayLiteral("!#$%&'()*+,/:;=?@[]~")));
}

HttpResponse ok(const QByteArray &page, const QString &contentType)
{
    // A copy of the shared text, so the added line stays out of later replies.
    QString header = status200ResponseHeader();
    if (!contentType.isEmpty())
        header += QStringLiteral("Content-Type: %1\r\n").arg(contentType);
    return {header, page};
}

HttpResponse notFound(const QString &path, const QString &hostName, quint16 port)
{
    return {status404ResponseHeader(),
            fill(status404ResponsePage(), {html(path), html(hostName), QString::number(port)}).toUtf8()};
}

HttpResponse badRequest(const QString &hostName, quint16 port)
{
    return {status400ResponseHeader(), fill(status400ResponsePage(), {html(hostName), QString::number(port)}).toUtf8()};
}

HttpResponse movedPermanently(const QString &location, const QString &hostName, quint16 port)
{
    return {fill(status301ResponseHeader(), {headerSafe(location)}),
            fill(status301ResponsePage(), {html(location), html(hostName), QString::number(port)}).toUtf8()};
}

QString decodedPath(const QUrl &url)
{
    // Full decoding turns %0D and %0A into real line ends, which are cut off at the end of the
    // path. The result is plain text and still has to pass html() before it goes on a page.
    QString path = url.path(QUrl::FullyDecoded);
    while (path.endsWith(QLatin1Char('\r')) || path.endsWith(QLatin1Char('\n')))
        path.chop(1);
    return path;
}

} // namespace

HttpResponse HttpResponse::forRequest(HTTPGetHandlerBase *handler, const QUrl &url, const QString &host,
                                      const ClientInfo &client, quint16 port)
{
    // The status pages show the name beside the server's own port, so a port in the Host value is
    // cut off: "example:9280" gives "example".
    const QString hostName = host.section(QLatin1Char(':'), 0, 0);
    if (handler) {
        QByteArray page;
        QString contentType;
        try {
            handler->handleGet(url, host, page, contentType, client);
            // An empty page counts as no answer and goes on to the 404 at the end.
            if (!page.isEmpty())
                return ok(page, contentType);
        } catch (const Exception &e) {
            // A redirect without a target skips this branch and ends as a 400 further down.
            if (e.errorCode() == HttpGetRedirect && !e.detail().isEmpty()) {
                // The Host value comes from the peer and becomes part of the Location, so one with
                // a slash, a space or an @ is answered with 400.
                if (!isPlainHost(host))
                    return badRequest(hostName, port);
                // The target is a path on the same host: "docs" and "/docs" both become "/docs".
                const QString path = e.detail().startsWith(QLatin1Char('/')) ? e.detail()
                                                                             : QLatin1Char('/') + e.detail();
                return movedPermanently(QStringLiteral("http://") + host + path, hostName, port);
            }
            // A not-found exception leaves the handler block and gets the same 404 as an empty
            // page.
            if (e.errorCode() != HttpGetNotFound)
                return badRequest(hostName, port);
        } catch (...) {
            return badRequest(hostName, port);
        }
    }
    return notFound(decodedPath(url), hostName, port);
}

} // namespace server
} // namespace rpc
} // namespace tiv
