#pragma once

#include "ConsoleStartup.h"
#include "MyCom.h"
#include "tivtest_fleetserverpeer.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTest>

#include <cstdio>
#include <memory>

namespace bench {

/// The application with the console's singletons and QML types, as main makes them, and without the interface's
/// and the model's debug lines, which would measure the terminal instead of the console.
inline std::unique_ptr<QGuiApplication> startConsoleApplication(int& argc, char** argv)
{
    auto app = std::make_unique<QGuiApplication>(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\nqml=false\njs=false"));
    ConsoleStartup::nameApplication();
    ConsoleStartup::registerMetaTypes();
    ConsoleStartup::createEagerObjects();
    ConsoleStartup::registerQmlTypes();
    return app;
}

/// The console connected to a fleet-server test peer, with its main window shown at `size`; null, with a line on
/// standard error, when the connection or the window fails. Header-only: only the benchmarks that link the
/// application include it.
inline QQuickWindow* showConsoleWindow(tivtest::FleetServerPeer& peer,
                                       std::unique_ptr<QQmlApplicationEngine>& engine, QSize size)
{
    MyCom::_impl->setServerAddress(peer.address());
    MyCom::_impl->establishConnection();
    if (!QTest::qWaitFor([] { return MyCom::_impl->connectionStatus() == 2; }, 10000)) {
        fprintf(stderr, "no connection to the fleet-server peer\n");
        return nullptr;
    }
    engine = ConsoleStartup::loadMainWindow();
    auto* window = qobject_cast<QQuickWindow*>(engine->rootObjects().value(0));
    if (!window) {
        fprintf(stderr, "the main window did not load\n");
        return nullptr;
    }
    window->resize(size);
    if (!QTest::qWaitForWindowExposed(window)) {
        fprintf(stderr, "the window never showed\n");
        return nullptr;
    }
    return window;
}

} // namespace bench
