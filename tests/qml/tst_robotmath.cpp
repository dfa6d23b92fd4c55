// Runs the Qt Quick Test cases in tests/qml/robotmath: the rules of manual driving, the pose handle and the
// drawings on the map, in the interface's JavaScript libraries compiled into the resources.
#include "tivtest_qmlwarnings.h"

#include <QtQuickTest>

QUICK_TEST_MAIN_WITH_SETUP(robotmath, tivtest::QmlWarningsSetup)
