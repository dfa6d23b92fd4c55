import QtQuick 2.15
import "MapDrawingMath.js" as MapDrawingMath

// A line drawing: a bar whose centre line runs between its two map points.
Rectangle {
    id: line
    objectName: "debugVisLine"

    property var debugLineData: null

    function update() {
        var d = debugLineData
        var bar = MapDrawingMath.bar(100 * d.x0, -100 * d.y0, 100 * d.x1, -100 * d.y1, 100 * d.width)
        x = bar.x
        y = bar.y
        width = bar.width
        height = bar.height
        rotation = bar.rotation
        color = d.color
        if (mainWindow.mapItem)
            mainWindow.mapItem.viewCuller.place(line)
    }

    width: 1
    height: 10
    color: "lightgreen"
    z: debugLineData ? debugLineData.z : 0

    Connections {
        target: line.debugLineData
        function onDataChanged() { line.update() }
        function onRemoved() { mainWindow.mapItem.itemQueue.dispose(line) }
    }

    Component.onCompleted: update()
}
