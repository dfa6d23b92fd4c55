import QtQuick 2.15
import QtTest 1.2
import "qrc:/qml/MapDrawingMath.js" as MapDrawingMath

// Geometry and colours of what the map draws.
TestCase {
    name: "MapDrawingMath"

    function test_diagonalBar() {
        // From map (0, 0) to (1, 1), 0.1 m wide: in the scene from (0, 0) to (100, -100).
        var bar = MapDrawingMath.bar(0, 0, 100, -100, 10)
        fuzzyCompare(bar.width, 141.421, 0.001)
        compare(bar.height, 10)
        fuzzyCompare(bar.rotation, -45, 1e-9)
        fuzzyCompare(bar.x + bar.width / 2, 50, 1e-9)
        fuzzyCompare(bar.y + bar.height / 2, -50, 1e-9)
    }

    function test_costColor() {
        var color = MapDrawingMath.costColor(0.25)
        fuzzyCompare(color.r, 0.25, 0.01)
        fuzzyCompare(color.g, 0.75, 0.01)
        compare(color.b, 0)
    }

    function test_timeliness() {
        compare(MapDrawingMath.timelinessImage(1), "/watch_intime")
        compare(MapDrawingMath.timelinessImage(2), "/watch_delayed")
        compare(MapDrawingMath.timelinessImage(0), "")
        compare(MapDrawingMath.timelinessImage(7), "")
    }

    function test_badges() {
        verify(MapDrawingMath.endTaskShown(0, 1, 1))
        verify(!MapDrawingMath.endTaskShown(1, 1, 1))
        verify(!MapDrawingMath.endTaskShown(33, 1, 1))
        verify(!MapDrawingMath.endTaskShown(0, 2, 1))
        verify(MapDrawingMath.jobErrorShown(33))
        verify(!MapDrawingMath.jobErrorShown(1))
    }

    function test_poolCaps() {
        compare(MapDrawingMath.shownCount(700, 600), 600)
        compare(MapDrawingMath.shownCount(10, 600), 10)
        compare(MapDrawingMath.shownCount(0, 10), 0)
    }
}
