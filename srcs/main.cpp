#include "ConsoleStartup.h"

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
    ConsoleStartup::shutDown(std::move(engine), std::move(app));
    return exitCode;
}
