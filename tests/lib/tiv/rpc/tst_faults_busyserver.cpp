#include <QtTest>

#include "faultpeers.h"

using namespace faultpeers;

Q_DECLARE_METATYPE(faultpeers::Transport)

// A server too busy to read when a client connects: the connection comes up in the kernel before the server
// has greeted, and the server will find the client's greeting and whatever followed it in one read, taking all
// of it as the greeting. A call made in that time is refused at once; it is never sent to be lost.
class tst_FaultsBusyServer : public QObject
{
    Q_OBJECT
private slots:
    void callBeforeTheServerGreetsIsRefused_data();
    void callBeforeTheServerGreetsIsRefused();
};

void tst_FaultsBusyServer::callBeforeTheServerGreetsIsRefused_data()
{
    QTest::addColumn<Transport>("transport");
    QTest::newRow("tcp") << Transport::Tcp;
    QTest::newRow("local socket") << Transport::Local;
}

void tst_FaultsBusyServer::callBeforeTheServerGreetsIsRefused()
{
    QFETCH(Transport, transport);
    ServerProcess server;
    QVERIFY(server.start());
    auto client = newClient(transport, server.port(), QStringLiteral("early"));

    server.pause();
    QSignalSpy connected(client.get(), &Client::connected);
    client->connectToServer(20000);
    QTRY_VERIFY_WITH_TIMEOUT(client->isConnected(), 10000);
    try {
        client->invoke(QStringLiteral("echo"), QSharedPointer<Primitive<QByteArray>>::create("early call"),
                       QSharedPointer<Primitive<QByteArray>>::create(), false);
        QFAIL("a call before the server's greeting was accepted");
    } catch (const tiv::rpc::Exception &e) {
        QCOMPARE(e.errorCode(), tiv::rpc::NoConnection);
    }
    server.resume();

    QVERIFY(connected.wait(10000));
    QVERIFY(echoes(*client, "after the greeting"));
}

QTEST_GUILESS_MAIN(tst_FaultsBusyServer)
#include "tst_faults_busyserver.moc"
