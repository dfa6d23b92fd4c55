// Runs the Qt Quick Test cases in tests/qml/controls against the interface's files compiled into the resources.
#include <QtQuickTest>

QUICK_TEST_MAIN(controls)
