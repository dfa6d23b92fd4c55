// A server for HTTP clients in tests: listens on a free port, prints the port on the first line of its
// output and serves until it is ended.
//   /hello  a text page        /old  redirects to /hello        /fail  the handler fails (400)
//   anything else is not found (404)

#include "tiv/rpc/tiv_rpc_Exception.h"
#include "tiv/rpc/tiv_rpc_HTTPGetHandlerBase.h"
#include "tiv/rpc/tiv_rpc_Server.h"

#include <QCoreApplication>

#include <cstdio>
#include <stdexcept>

namespace {

class Pages : public tiv::rpc::HTTPGetHandlerBase
{
public:
    void handleGet(const QUrl &url, const QString &, QByteArray &page, QString &contentType,
                   const tiv::rpc::ClientInfo &) override
    {
        const QString path = url.path();
        if (path == QLatin1String("/hello")) {
            page = "Hello, curl!\n";
            contentType = QStringLiteral("text/plain; charset=UTF-8");
        } else if (path == QLatin1String("/old")) {
            throw tiv::rpc::Exception(tiv::rpc::HttpGetRedirect, QStringLiteral("hello"));
        } else if (path == QLatin1String("/fail")) {
            throw std::runtime_error("page failure");
        }
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    tiv::rpc::Server server;
    server.setPort(0);
    server.setLocalIPCEnabled(false);
    server.registerHttpGetHandler(QSharedPointer<Pages>::create());
    if (!server.listen(true)) {
        std::fprintf(stderr, "cannot listen\n");
        return 1;
    }
    std::printf("%u\n", unsigned(server.serverPort()));
    std::fflush(stdout);
    return app.exec();
}
