// korvella-simfleet: a simulated fleet to try the console against.
//   korvella-simfleet --robots N --port P
// Prints the fleet server's address once it listens, then runs until interrupted.
#include "SimFleet.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QTextStream>

#include <csignal>

int main(int argc, char **argv)
{
    // Pictures are drawn with QPainter, which wants a GUI application; no window is ever shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A simulated fleet server with robots on 127.0.0.1."));
    parser.addHelpOption();
    const QCommandLineOption robots(QStringLiteral("robots"), QStringLiteral("Number of robots."), QStringLiteral("N"),
                                    QStringLiteral("3"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Fleet server port (0: any free port)."),
                                  QStringLiteral("P"), QStringLiteral("0"));
    parser.addOption(robots);
    parser.addOption(port);
    parser.process(app);

    bool robotsOk = false;
    bool portOk = false;
    tivtest::SimFleet::Options options;
    options.robots = parser.value(robots).toInt(&robotsOk);
    options.port = parser.value(port).toUShort(&portOk);
    if (!robotsOk || options.robots < 0 || options.robots > 1000 || !portOk) {
        QTextStream(stderr) << "korvella-simfleet: --robots takes 0 to 1000, --port 0 to 65535\n";
        return 2;
    }

    tivtest::SimFleet fleet(options);
    if (fleet.port() == 0) {
        QTextStream(stderr) << "korvella-simfleet: the fleet server could not listen\n";
        return 1;
    }
    QTextStream(stdout) << "fleet " << fleet.address() << " robots " << fleet.robotCount() << Qt::endl;

    for (int sig : {SIGINT, SIGTERM})
        std::signal(sig, [](int) { QCoreApplication::quit(); });
    return app.exec();
}
