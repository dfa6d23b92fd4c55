// Uses one class of each installed library, through their installed headers only.
#include "tiv/rpc/tiv_rpc_Server.h"
#include "tiv_korvella_api2_Com.h"
#include "tiv_korvella_api2_Odometry.h"
#include "tiv_korvella_rpc_Client.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    tiv::rpc::Server server;
    server.setPort(0);
    tiv::korvella::rpc::Client client;
    tiv::korvella::api2::Com com("consumer");
    tiv::korvella::api2::Odometry odometry;
    return server.listen(true) && !client.isConnected() ? 0 : 1;
}
