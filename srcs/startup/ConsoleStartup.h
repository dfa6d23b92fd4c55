#pragma once

#include <memory>

class QGuiApplication;
class QQmlApplicationEngine;
class QQmlEngine;

// The console's start-up steps in their order; main runs them, and the start-up tests run the same ones.
class ConsoleStartup
{
public:
    static void nameApplication();
    static void registerMetaTypes();
    // The objects that exist before the QML: the layout containers, the navigation-map editor, the fleet
    // connection and link, and the singletons that fleet documents reach, so that no document arrives before its
    // receiver.
    static void createEagerObjects();
    static void registerQmlTypes();
    static void addImageProviders(QQmlEngine& engine);
    static void setContextProperties(QQmlEngine& engine);
    // An engine with the image providers and context properties that has loaded the main window.
    static std::unique_ptr<QQmlApplicationEngine> loadMainWindow();
    // After the event loop: the robot API's worker threads first, so that no connection delivers into objects
    // the engine is about to delete; then the engine with the singletons it owns; then the application.
    static void shutDown(std::unique_ptr<QQmlApplicationEngine> engine, std::unique_ptr<QGuiApplication> app);

    static constexpr const char* mainQml = "qrc:///qml/main.qml";
};
