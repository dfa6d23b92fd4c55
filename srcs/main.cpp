/*
 * Creates the application object before the ConsoleStartup steps, runs the event loop until it
 * quits, then gives up ownership of engine and application to the shutdown step.
 */
#include "ConsoleStartup.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>

#include <memory>

int main(int argc, char** argv)
{
    auto app = std::make_unique<QGuiApplication>(argc, argv);
    ConsoleStartup::nameApplication();
    ConsoleStartup::registerMetaTypes();
    ConsoleStartup::createEagerObjects();
    ConsoleStartup::registerQmlTypes();

    auto engine = ConsoleStartup::loadMainWindow();

    const int exitCode = app->exec();
    ConsoleStartup::shutDown(std::move(engine), std::move(app));
    return exitCode;
}
