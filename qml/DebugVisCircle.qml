import QtQuick 2.15
import "MapDrawingMath.js" as MapDrawingMath

// A circle drawing with its outline and fill.
Rectangle {
    id: circle
    objectName: "debugVisCircle"

    property var debugCircleData: null

    function update() {
        var d = debugCircleData
        var geometry = MapDrawingMath.circle(d.x, d.y, d.radius, d.lineWidth)
        x = geometry.x
        y = geometry.y
        width = geometry.size
        height = geometry.size
        color = d.fillColor
        border.width = geometry.border
        border.color = d.color
        if (mainWindow.mapItem)
            mainWindow.mapItem.viewCuller.place(circle)
    }

    radius: width / 2
    z: debugCircleData ? debugCircleData.z : 0

    Connections {
        target: circle.debugCircleData
        function onDataChanged() { circle.update() }
        function onRemoved() { mainWindow.mapItem.itemQueue.dispose(circle) }
    }

    Component.onCompleted: update()
}
