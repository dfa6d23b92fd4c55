import QtQuick 2.15
import tiv.appsettings 1.0
import "MapDrawingMath.js" as MapDrawingMath

// A circle drawing with its outline and fill.
Rectangle {
    id: circle
    objectName: "debugVisCircle"

    property var debugCircleData: null

    function update() {
        var d = debugCircleData
        console.log("circle input x:" + d.x + " y:" + d.y + " radius:" + d.radius + " lineWidth:" + d.lineWidth)
        var geometry = MapDrawingMath.circle(d.x, d.y, d.radius, d.lineWidth)
        x = geometry.x
        y = geometry.y
        width = geometry.size
        height = geometry.size
        color = d.fillColor
        border.width = geometry.border
        border.color = d.color
        console.log("circle - x:" + x + " y:" + y + " width:" + width + " border:" + border.width)
    }

    radius: width / 2
    z: debugCircleData ? debugCircleData.z : 0
    visible: AppSettings.showDebugVis

    Connections {
        target: circle.debugCircleData
        function onDataChanged() { circle.update() }
        function onRemoved() { circle.destroy() }
    }

    Component.onCompleted: update()
}
