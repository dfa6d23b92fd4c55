/*
 * Sends hand-written GET requests to a listening server and compares whole replies, header and
 * page, with text assembled here. A test usually installs a Handler whose reply function fills in
 * the page or throws, then sends its bytes through request() and takes the reply. Without a
 * handler, or when one fails, the server answers with a status page that the helpers at the top
 * rebuild. Since Content-Length is computed from the expected page, a page that differs in length
 * shows up in the header as well. Each test gets its own server on a free port.
 */
#include <QtTest>

#include "rawclient.h"
#include "tiv/rpc/tiv_rpc_Exception.h"
#include "tiv/rpc/tiv_rpc_HTTPGetHandlerBase.h"
#include "tiv/rpc/tiv_rpc_Server.h"

#include <functional>
#include <stdexcept>

using namespace rawclient;
using tiv::rpc::ClientInfo;
using tiv::rpc::Exception;

namespace {

// The status pages, written out line by line.
QByteArray statusPage(const QByteArray &title, const QByteArray &heading, const QByteArray &message,
                      const QByteArray &host, quint16 port)
{
    // The arguments go in unchanged, so callers pass text that is already escaped for HTML. The
    // port is the one the server listens on, not the one in the Host line: a request with "Host:
    // example:8080" is shown as "example" with the server's own port.
    return "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\n"
           "<html>\n"
           "  <head>\n"
           "    <title>" + title + "</title>\n"
           "    <meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">\n"
           "  </head>\n"
           "  <body>\n"
           "    <h1>" + heading + "</h1>\n"
           "    <p>" + message + "</p>\n"
           "    <hr>\n"
           "    <address>TIV RPC Server at " + host + " Port " + QByteArray::number(port) + "</address>\n"
           "  </body>\n"
           "</html>\n";
}

// The path is expected percent-decoded first and HTML-escaped afterwards, as the reader of the
// page sees it.
QByteArray notFoundPage(const QByteArray &path, const QByteArray &host, quint16 port)
{
    return statusPage("404 Not Found", "Not Found", "The requested URL " + path + " was not found on this server.",
                      host, port);
}

QByteArray badRequestPage(const QByteArray &host, quint16 port)
{
    return statusPage("400 Bad Request", "Bad Request",
                      "Your browser sent a request that this server could not understand.", host, port);
}

QByteArray movedPage(const QByteArray &location, const QByteArray &host, quint16 port)
{
    return statusPage("301 Moved Permanently", "Moved Permanently",
                      "The document has moved <a href=\"" + location + "\">here</a>.", host, port);
}

// Each header piece brings its own line end, so pieces can be joined in any number. The blank line
// that ends the header is added where a reply is put together.
const QByteArray htmlType = "Content-Type: text/html; charset=UTF-8\r\n";
const QByteArray serverLine = "Server: TIV RPC Server 100\r\n";

QByteArray lengthLine(const QByteArray &page)
{
    // HTTP counts bytes here, which is what the size of a QByteArray gives.
    return "Content-Length: " + QByteArray::number(page.size()) + "\r\n";
}

// What one handleGet() call received, copied so that a test can look at it after the call has
// returned.
struct Call
{
    QUrl url;
    QString host;
    ClientInfo client;
};

// Records every call and answers as the test tells it to.
class Handler : public tiv::rpc::HTTPGetHandlerBase
{
public:
    using Reply = std::function<void(QByteArray &page, QString &contentType)>;

    explicit Handler(const Reply &reply) : m_reply(reply) {}

    void handleGet(const QUrl &url, const QString &host, QByteArray &page, QString &contentType,
                   const ClientInfo &client) override
    {
        // Recorded before the reply function runs, so a call that ends in an exception is counted
        // as well.
        calls.append({url, host, client});
        m_reply(page, contentType);
    }

    QList<Call> calls;

private:
    Reply m_reply;
};

// The lambda holds a copy of the exception, because the argument is often a temporary that is gone
// by the time a request arrives.
Handler::Reply throwing(const Exception &exception)
{
    return [exception](QByteArray &, QString &) { throw exception; };
}

} // namespace

// Lets badRequest_data() use this pointer as a test data column. The macro has to stand outside
// any namespace and ahead of the first use of the type.
Q_DECLARE_METATYPE(QSharedPointer<tiv::rpc::Exception>)

// HTTP GET requests on the server's port: the replies byte by byte, the status pages, keep-alive counting.
// The test plays the browser on raw sockets.
class tst_ServerHttp : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<tiv::rpc::Server> m_server;

    quint16 port() const { return m_server->serverPort(); }

    // The returned pointer is for tests that inspect the recorded calls. Others drop it and still
    // get replies, since the server keeps its own share of the handler.
    QSharedPointer<Handler> registerHandler(const Handler::Reply &reply)
    {
        auto handler = QSharedPointer<Handler>::create(reply);
        m_server->registerHttpGetHandler(handler);
        return handler;
    }

    // Gives back null when the connection fails, so callers check the client before they use it.
    // The reply has not been read yet at this point.
    std::unique_ptr<RawClient> request(const QByteArray &bytes)
    {
        auto client = RawClient::tcp(port());
        if (client)
            client->write(bytes);
        return client;
    }

private slots:
    void init()
    {
        m_server.reset(new tiv::rpc::Server);
        m_server->setPort(0);
        QVERIFY(m_server->listen(true));
    }

    void cleanup() { m_server.reset(); }

    void withoutHandlerEveryTargetIsNotFound_data()
    {
        QTest::addColumn<QByteArray>("requestBytes");
        QTest::addColumn<QByteArray>("shownPath");
        QTest::addColumn<QByteArray>("shownHost");

        // The port in the Host line is left out of the page.
        QTest::newRow("plain") << QByteArray("GET /missing HTTP/1.1\r\nHost: example:8080\r\n\r\n")
                               << QByteArray("/missing") << QByteArray("example");
        QTest::newRow("decoded path") << QByteArray("GET /a%20b HTTP/1.1\r\nHost: example\r\n\r\n")
                                      << QByteArray("/a b") << QByteArray("example");
        QTest::newRow("no host") << QByteArray("GET / HTTP/1.1\r\n\r\n") << QByteArray("/") << QByteArray("");
        // Placeholders in the path are shown as they are, not filled with the host or the port.
        QTest::newRow("placeholders in the path") << QByteArray("GET /%1%2%3 HTTP/1.1\r\nHost: example\r\n\r\n")
                                                  << QByteArray("/%1%2%3") << QByteArray("example");
        // Decoding happens once: %25 turns into a percent sign, and the resulting %1 is not
        // decoded or filled in again.
        QTest::newRow("encoded placeholder") << QByteArray("GET /x%251 HTTP/1.1\r\nHost: %2\r\n\r\n")
                                             << QByteArray("/x%1") << QByteArray("%2");
        // Peer text is shown, never interpreted by the browser.
        QTest::newRow("script in the path")
            << QByteArray("GET /<script>alert(1)</script> HTTP/1.1\r\nHost: example\r\n\r\n")
            << QByteArray("/&lt;script&gt;alert(1)&lt;/script&gt;") << QByteArray("example");
        QTest::newRow("markup in the host") << QByteArray("GET /x HTTP/1.1\r\nHost: <b>\"x\"&</b>\r\n\r\n")
                                            << QByteArray("/x") << QByteArray("&lt;b&gt;&quot;x&quot;&amp;&lt;/b&gt;");
        // Lines that end in LF alone lose no character of their own.
        QTest::newRow("LF line ends") << QByteArray("GET /a HTTP/1.1\nHost: example\n\n") << QByteArray("/a")
                                      << QByteArray("example");
        // When several request lines come before the blank line, the last one decides the path.
        // This row also covers a request line without a protocol version and a Host name in
        // capitals.
        QTest::newRow("method in any case on later lines")
            << QByteArray("GET /first HTTP/1.1\r\nget /second\r\nHOST: example\r\n\r\n") << QByteArray("/second")
            << QByteArray("example");
    }

    void withoutHandlerEveryTargetIsNotFound()
    {
        QFETCH(QByteArray, requestBytes);
        QFETCH(QByteArray, shownPath);
        QFETCH(QByteArray, shownHost);
        auto client = request(requestBytes);
        QVERIFY(client);
        const QByteArray page = notFoundPage(shownPath, shownHost, port());
        // The expected header has no Connection line either; the server adds one just where the
        // request had one.
        QCOMPARE(client->takeHttpReply(),
                 "HTTP/1.1 404 Not Found\r\n" + htmlType + serverLine + lengthLine(page) + "\r\n" + page);
        // No Connection line in the request: the connection ends after the reply.
        QVERIFY(client->waitClosed());
    }

    void handlerPage_data()
    {
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<QByteArray>("typeLine");
        QTest::newRow("with content type") << QStringLiteral("text/plain") << QByteArray("Content-Type: text/plain\r\n");
        QTest::newRow("without content type") << QString() << QByteArray();
    }

    void handlerPage()
    {
        QFETCH(QString, contentType);
        QFETCH(QByteArray, typeLine);
        // Leaving the type empty drops the Content-Type line altogether; no default takes its
        // place.
        auto handler = registerHandler([&](QByteArray &page, QString &type) {
            page = "hello";
            type = contentType;
        });
        auto client = request("GET /greeting?x=1 HTTP/1.1\r\nHost: example:8080\r\nConnection: keep-alive\r\n\r\n");
        QVERIFY(client);
        // Without settings of its own the server announces 20 seconds and 10 requests.
        QCOMPARE(client->takeHttpReply(), "HTTP/1.1 200 OK\r\n" + typeLine + serverLine +
                                              "Content-Length: 5\r\n"
                                              "Keep-Alive: timeout=20, max=10\r\n"
                                              "Connection: Keep-Alive\r\n"
                                              "\r\n"
                                              "hello");
        QCOMPARE(handler->calls.size(), 1);
        const Call call = handler->calls.first();
        QCOMPARE(call.url.path(), QStringLiteral("/greeting"));
        QCOMPARE(call.url.query(), QStringLiteral("x=1"));
        // The handler sees the Host value with its port, whereas the status pages cut the port
        // off.
        QCOMPARE(call.host, QStringLiteral("example:8080"));
        QCOMPARE(call.client.name, QStringLiteral("HTTP"));
        QCOMPARE(call.client.address, QHostAddress(QHostAddress::LocalHost));
        QCOMPARE(call.client.port, int(client->port()));
        QVERIFY(!client->isClosed());
    }

    void handlerNotFound_data()
    {
        QTest::addColumn<bool>("throws");
        QTest::newRow("empty page") << false;
        QTest::newRow("HttpGetNotFound") << true;
    }

    void handlerNotFound()
    {
        QFETCH(bool, throws);
        registerHandler([&](QByteArray &page, QString &) {
            // The page is filled before the handler gives up, to show that this text does not
            // reach the client. Throwing HttpGetNotFound and returning an empty page must lead to
            // the same reply.
            page = "half-made";
            if (throws)
                throw Exception(tiv::rpc::HttpGetNotFound);
            page.clear();
        });
        auto client = request("GET /gone HTTP/1.1\r\nHost: example\r\n\r\n");
        QVERIFY(client);
        const QByteArray page = notFoundPage("/gone", "example", port());
        QCOMPARE(client->takeHttpReply(),
                 "HTTP/1.1 404 Not Found\r\n" + htmlType + serverLine + lengthLine(page) + "\r\n" + page);
    }

    void redirect_data()
    {
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QByteArray>("host");
        QTest::addColumn<QByteArray>("location");
        QTest::addColumn<QByteArray>("hostName");
        // The Location keeps the port from the Host line, while the page's address line loses it.
        // A slash is put between host and detail if the detail does not start with one.
        QTest::newRow("slash added") << QStringLiteral("new/place") << QByteArray("example.org:8080")
                                     << QByteArray("http://example.org:8080/new/place") << QByteArray("example.org");
        QTest::newRow("leading slash kept") << QStringLiteral("/new") << QByteArray("example.org")
                                            << QByteArray("http://example.org/new") << QByteArray("example.org");
        // The host name ends at the first colon, so for "[::1]:80" the address line shows just
        // "[". The Location still gets the full host.
        QTest::newRow("IPv6 host") << QStringLiteral("n") << QByteArray("[::1]:80") << QByteArray("http://[::1]:80/n")
                                   << QByteArray("[");
    }

    void redirect()
    {
        QFETCH(QString, detail);
        QFETCH(QByteArray, host);
        QFETCH(QByteArray, location);
        QFETCH(QByteArray, hostName);
        registerHandler(throwing(Exception(tiv::rpc::HttpGetRedirect, detail)));
        auto client = request("GET /old HTTP/1.1\r\nHost: " + host + "\r\n\r\n");
        QVERIFY(client);
        const QByteArray page = movedPage(location, hostName, port());
        QCOMPARE(client->takeHttpReply(), "HTTP/1.1 301 Moved Permanently\r\nLocation: " + location + "\r\n" +
                                              htmlType + serverLine + lengthLine(page) + "\r\n" + page);
    }

    void redirectDetailCannotBreakTheHeader()
    {
        registerHandler(throwing(Exception(tiv::rpc::HttpGetRedirect, QStringLiteral("a\r\nSet-Cookie: x=\"1\"<"))));
        auto client = request("GET /old HTTP/1.1\r\nHost: example\r\n\r\n");
        QVERIFY(client);
        // The same target is encoded in two ways. In the Location line it is percent-encoded, so
        // the line break becomes %0D%0A and cannot start a new header line. In the page it is
        // HTML-escaped instead: the quote turns into &quot; rather than %22, and the line break
        // stays as it is.
        const QByteArray page = movedPage("http://example/a\r\nSet-Cookie: x=&quot;1&quot;&lt;", "example", port());
        QCOMPARE(client->takeHttpReply(),
                 "HTTP/1.1 301 Moved Permanently\r\nLocation: http://example/a%0D%0ASet-Cookie:%20x=%221%22%3C\r\n" +
                     htmlType + serverLine + lengthLine(page) + "\r\n" + page);
    }

    void badRequest_data()
    {
        QTest::addColumn<QByteArray>("host");
        QTest::addColumn<QByteArray>("shownHost");
        QTest::addColumn<QSharedPointer<Exception>>("exception");
        // This exception would give a proper redirect with an ordinary host, so in the rows that
        // use it the host alone causes the 400.
        const auto redirect = QSharedPointer<Exception>::create(tiv::rpc::HttpGetRedirect, QStringLiteral("x"));
        // A null pointer stands for an exception that is not of the library's own type;
        // badRequest() then throws std::runtime_error.
        QTest::newRow("other exception") << QByteArray("example:81") << QByteArray("example")
                                         << QSharedPointer<Exception>();
        QTest::newRow("other code") << QByteArray("example") << QByteArray("example")
                                    << QSharedPointer<Exception>::create(tiv::rpc::AccessDenied);
        QTest::newRow("redirect without detail")
            << QByteArray("example") << QByteArray("example")
            << QSharedPointer<Exception>::create(tiv::rpc::HttpGetRedirect);
        // A Host that is not a plain host name never makes it into a Location.
        QTest::newRow("redirect with a host holding a path") << QByteArray("evil.org/x") << QByteArray("evil.org/x")
                                                             << redirect;
        QTest::newRow("redirect with a host holding markup") << QByteArray("a<b>") << QByteArray("a&lt;b&gt;")
                                                             << redirect;
        // The at sign has no special meaning in HTML, so the page shows it unescaped.
        QTest::newRow("redirect with user info") << QByteArray("me@example") << QByteArray("me@example") << redirect;
    }

    void badRequest()
    {
        QFETCH(QByteArray, host);
        QFETCH(QByteArray, shownHost);
        QFETCH(QSharedPointer<Exception>, exception);
        registerHandler([&](QByteArray &, QString &) {
            if (exception)
                throw *exception;
            throw std::runtime_error("handler failure");
        });
        auto client = request("GET /x HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n");
        QVERIFY(client);
        const QByteArray page = badRequestPage(shownHost, port());
        // The request asks for the connection to be closed, and the reply confirms it with a line
        // of its own.
        QCOMPARE(client->takeHttpReply(), "HTTP/1.1 400 Bad Request\r\n" + htmlType + serverLine + lengthLine(page) +
                                              "Connection: close\r\n\r\n" + page);
        QVERIFY(client->waitClosed());
    }

    void keepAliveUntilTheLastAllowedRequest()
    {
        registerHandler([](QByteArray &page, QString &) { page = "x"; });
        auto client = RawClient::tcp(port());
        QVERIFY(client);
        const QByteArray reply = "HTTP/1.1 200 OK\r\n" + serverLine + "Content-Length: 1\r\n";
        // Requests 1 to 9 keep the connection open and the tenth, sent after the loop, is the last
        // one allowed. The max value states the limit and does not count down.
        for (int i = 1; i < 10; ++i) {
            client->write("GET / HTTP/1.1\r\nConnection: Keep-Alive\r\n\r\n");
            QCOMPARE(client->takeHttpReply(),
                     reply + "Keep-Alive: timeout=20, max=10\r\nConnection: Keep-Alive\r\n\r\nx");
        }
        client->write("GET / HTTP/1.1\r\nConnection: keep-alive\r\n\r\n");
        QCOMPARE(client->takeHttpReply(), reply + "Connection: close\r\n\r\nx");
        QVERIFY(client->waitClosed());
    }

    void requestWithoutGetLineCountsWithoutReply()
    {
        // The limits are changed while the server is not listening. The port is read again
        // afterwards, since listening anew on port 0 can give a different one.
        m_server->close(true);
        m_server->setHttpKeepAliveMaxRequests(3);
        m_server->setHttpKeepAliveTimeout(7);
        QVERIFY(m_server->listen(true));
        auto client = RawClient::tcp(port());
        QVERIFY(client);
        client->write("GET / HTTP/1.1\r\nConnection: keep-alive\r\n\r\n");
        const QByteArray page = notFoundPage("/", "", port());
        const QByteArray head = "HTTP/1.1 404 Not Found\r\n" + htmlType + serverLine + lengthLine(page);
        QCOMPARE(client->takeHttpReply(), head + "Keep-Alive: timeout=7, max=3\r\nConnection: Keep-Alive\r\n\r\n" + page);
        // This header block has no GET line, so nothing is sent back, yet it uses up the second of
        // three requests. The GET after it is therefore the third and gets "Connection: close",
        // although it asks for keep-alive.
        client->write("Host: example\r\nConnection: keep-alive\r\n\r\n");
        QVERIFY(client->staysQuiet(200));
        client->write("GET / HTTP/1.1\r\nConnection: keep-alive\r\n\r\n");
        QCOMPARE(client->takeHttpReply(), head + "Connection: close\r\n\r\n" + page);
        QVERIFY(client->waitClosed());
    }

    void connectionLineOtherThanKeepAliveCloses_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("close") << QByteArray("close");
        // The value is compared as a whole, so a list that contains keep-alive does not count as
        // keep-alive.
        QTest::newRow("a list") << QByteArray("keep-alive, Upgrade");
        // An empty value still counts as a Connection line: the reply says "Connection: close",
        // which it would not do if the line were absent.
        QTest::newRow("empty") << QByteArray("");
    }

    void connectionLineOtherThanKeepAliveCloses()
    {
        registerHandler([](QByteArray &page, QString &) { page = "x"; });
        QFETCH(QByteArray, value);
        auto client = request("GET / HTTP/1.1\r\nConnection: " + value + "\r\n\r\n");
        QVERIFY(client);
        QCOMPARE(client->takeHttpReply(),
                 "HTTP/1.1 200 OK\r\n" + serverLine + "Content-Length: 1\r\nConnection: close\r\n\r\nx");
        QVERIFY(client->waitClosed());
    }

    void localConnectionGetsNoReplyButIsHandled()
    {
        auto handler = registerHandler([](QByteArray &page, QString &) { page = "x"; });
        // The name of the local socket is built from the TCP port number, so the server must be
        // listening before the name can be formed.
        auto client = RawClient::local(QStringLiteral("__TIV__RPC__%1__").arg(port()));
        QVERIFY(client);
        client->write("GET /local HTTP/1.1\r\nConnection: keep-alive\r\n\r\n");
        // Waiting for the handler first makes the quiet period meaningful: the request has arrived
        // by then, so silence means that no reply was sent.
        QTRY_COMPARE(handler->calls.size(), 1);
        QCOMPARE(handler->calls.first().url.path(), QStringLiteral("/local"));
        QVERIFY(client->staysQuiet(200));
    }

    void handlerCanBeReplacedAndRemoved()
    {
        registerHandler([](QByteArray &page, QString &) { page = "first"; });
        // The second registration takes the place of the first; the handlers are not chained. The
        // check looks at the end of the reply, where the page follows the blank line.
        registerHandler([](QByteArray &page, QString &) { page = "second"; });
        auto client = request("GET / HTTP/1.1\r\n\r\n");
        QVERIFY(client);
        QVERIFY(client->takeHttpReply().endsWith("\r\n\r\nsecond"));

        // A null handler removes the current one, and the server goes back to its own 404 page.
        m_server->registerHttpGetHandler(nullptr);
        client = request("GET / HTTP/1.1\r\n\r\n");
        QVERIFY(client);
        QVERIFY(client->takeHttpReply().startsWith("HTTP/1.1 404 Not Found\r\n"));
    }
};

QTEST_GUILESS_MAIN(tst_ServerHttp)
#include "tst_serverhttp.moc"
