// Runs the Qt Quick Test cases in tests/qml/mapview against the interface's files compiled into the resources.
#include <QtQuickTest>

QUICK_TEST_MAIN(mapview)
