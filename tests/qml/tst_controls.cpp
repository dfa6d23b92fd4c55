// Runs the Qt Quick Test cases in tests/qml/controls against the interface's files compiled into the resources.
#include "tivtest_qmlwarnings.h"

#include <QtQuickTest>

QUICK_TEST_MAIN_WITH_SETUP(controls, tivtest::QmlWarningsSetup)
