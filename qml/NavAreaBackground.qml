import QtQuick 2.15
import "Constants.js" as Global

// The translucent polygon of one navigation area, on a canvas over the vertices' bounding box.
Canvas {
    id: background
    objectName: "navAreaBackground"

    property var areaData: null

    opacity: 0.3

    function scenePoints() {
        var points = areaData ? areaData.points : []
        var result = []
        for (var i = 0; i < points.length; ++i)
            result.push(Qt.point(Global.m2px(points[i].position.x), Global.m2py(points[i].position.y)))
        return result
    }

    function recompute() {
        var points = scenePoints()
        if (points.length < 3) {
            x = 0; y = 0; width = 0; height = 0
        } else {
            var minX = points[0].x, maxX = points[0].x, minY = points[0].y, maxY = points[0].y
            for (var i = 1; i < points.length; ++i) {
                minX = Math.min(minX, points[i].x); maxX = Math.max(maxX, points[i].x)
                minY = Math.min(minY, points[i].y); maxY = Math.max(maxY, points[i].y)
            }
            x = minX; y = minY; width = maxX - minX; height = maxY - minY
        }
        console.log("x:" + x + " y:" + y + " w:" + width + " h:" + height)
        requestPaint()
    }

    onAreaDataChanged: {
        console.log("NavAreaBackground areaData:", areaData)
        if (areaData)
            areaData.hasUIElement = true
        recompute()
    }

    onPaint: {
        var ctx = getContext("2d")
        ctx.reset()
        var points = scenePoints()
        if (points.length < 3)
            return
        ctx.fillStyle = "black"
        ctx.strokeStyle = "black"
        ctx.lineWidth = 5
        ctx.lineCap = "square"
        ctx.beginPath()
        for (var i = 0; i < points.length; ++i) {
            var px = points[i].x - x, py = points[i].y - y
            if (i === 0) {
                console.log("moveTo " + px + " " + py)
                ctx.moveTo(px, py)
            } else {
                console.log("lineTo " + px + " " + py)
                ctx.lineTo(px, py)
            }
        }
        ctx.closePath()
        ctx.fill()
        ctx.stroke()
    }

    Connections {
        target: background.areaData
        function onPointsChanged() {
            console.log("NavAreaBackground areaData: onPointsChanged")
            background.recompute()
        }
        function onRemoved() { background.destroy() }
    }
}
