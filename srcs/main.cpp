#include "ConsoleStartup.h"

#include <tiv_korvella_api2_functions.h>

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QUrl>

#include <memory>

int main(int argc, char** argv)
{
    auto app = std::make_unique<QGuiApplication>(argc, argv);
    ConsoleStartup::nameApplication();
    ConsoleStartup::registerMetaTypes();
    ConsoleStartup::createEagerObjects();
    ConsoleStartup::registerQmlTypes();

    auto engine = std::make_unique<QQmlApplicationEngine>();
    ConsoleStartup::addImageProviders(*engine);
    ConsoleStartup::setContextProperties(*engine);
    engine->load(QUrl(QString::fromLatin1(ConsoleStartup::mainQml), QUrl::TolerantMode));

    const int exitCode = app->exec();
    // Worker threads first, so that no connection delivers into objects the engine is about to delete.
    tiv::korvella::api2::shutdown();
    engine.reset();
    app.reset();
    return exitCode;
}
