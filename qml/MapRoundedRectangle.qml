import QtQuick 2.15
import "MapDrawingMath.js" as MapDrawingMath

// A rounded rectangle on the map whose curves get as many segments as their size on the screen needs: it is drawn
// at the map's zoom (rounded down to a power of two) and scaled back. Drawn at scene size, thousands of handles and
// corridors at a far zoom would be tessellated as if seen from close up, and would cost their triangles every frame.
Item {
    id: shape

    property color color: "white"
    property real radius: 0
    property bool edgeSmoothing: true
    readonly property real detail: MapDrawingMath.curveDetail(mainWindow.mapItem ? mainWindow.mapItem.scaleFactor : 1)

    Rectangle {
        width: shape.width * shape.detail
        height: shape.height * shape.detail
        radius: shape.radius * shape.detail
        antialiasing: shape.edgeSmoothing
        color: shape.color
        transformOrigin: Item.TopLeft
        scale: 1 / shape.detail
    }
}
