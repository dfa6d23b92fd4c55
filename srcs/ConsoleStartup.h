#pragma once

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

    static constexpr const char* mainQml = "qrc:///qml/main.qml";
};
