import QtQuick 2.15
import QtTest 1.2
import "qrc:/qml/MapViewMath.js" as MapViewMath

// Where a map image lies in the scene: its lower-left corner on the map origin, one pixel per cell.
TestCase {
    name: "MapPlacement"

    function test_hallMapPlacedOnItsOrigin() {
        var placement = MapViewMath.imagePlacement(0.05, -10, -10, 400)
        compare(placement.scale, 5)
        compare(placement.x, -1000)
        compare(placement.y, -1000)
        // The lower-left corner: the top-left plus the image's drawn height lies at scene y 1000, map y -10.
        compare(placement.y + 400 * placement.scale, 1000)
    }

    function test_pixelCoversItsCell() {
        // Pixel (i, j) covers the map square from (ox + i r, oy + (h - j - 1) r) to (ox + (i+1) r, oy + (h - j) r).
        var r = 0.1, ox = 3, oy = -2, h = 50
        var placement = MapViewMath.imagePlacement(r, ox, oy, h)
        var i = 7, j = 12
        var sceneLeft = placement.x + i * placement.scale
        var sceneTop = placement.y + j * placement.scale
        fuzzyCompare(sceneLeft / 100, ox + i * r, 1e-9)
        fuzzyCompare(-sceneTop / 100, oy + (h - j) * r, 1e-9)
        fuzzyCompare(-(sceneTop + placement.scale) / 100, oy + (h - j - 1) * r, 1e-9)
    }

    // Before the first localisation map the geometry reads 0: an image placed then is scaled to nothing, also a
    // navigation map that comes first; it shows once placed again with the localisation map's geometry.
    function test_emptyGeometryScalesToNothing() {
        compare(MapViewMath.imagePlacement(0, 0, 0, 0).scale, 0)
        compare(MapViewMath.imagePlacement(0.05, -10, -10, 400).scale, 5)
    }
}
