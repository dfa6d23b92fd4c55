import QtQuick 2.15
import "Constants.js" as Global

// The translucent polygon of one navigation area over the vertices' bounding box. The canvas that paints it holds
// at most `maxCanvasSide` pixels a side and is stretched over the box, so that an area of any extent costs a
// bounded picture; a box that fits is painted pixel for pixel.
Item {
    id: background
    objectName: "navAreaBackground"

    property var areaData: null
    readonly property int maxCanvasSide: 2048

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
        x = 0; y = 0; width = 0; height = 0
        if (points.length >= 3) {
            var minX = points[0].x, maxX = points[0].x, minY = points[0].y, maxY = points[0].y
            for (var i = 1; i < points.length; ++i) {
                minX = Math.min(minX, points[i].x); maxX = Math.max(maxX, points[i].x)
                minY = Math.min(minY, points[i].y); maxY = Math.max(maxY, points[i].y)
            }
            // A box beyond the reals (a peer's coordinate near the largest double) has nothing to paint.
            if (isFinite(maxX - minX) && isFinite(maxY - minY)) {
                x = minX; y = minY; width = maxX - minX; height = maxY - minY
            }
        }
        console.log("x:" + x + " y:" + y + " w:" + width + " h:" + height)
        canvas.requestPaint()
    }

    onAreaDataChanged: {
        console.log("NavAreaBackground areaData:", areaData)
        if (areaData)
            areaData.hasUIElement = true
        recompute()
    }

    Canvas {
        id: canvas
        objectName: "navAreaCanvas"

        // Canvas pixels per scene pixel.
        readonly property real resolution: Math.min(1, background.maxCanvasSide
                                                       / Math.max(background.width, background.height, 1))

        width: Math.min(background.maxCanvasSide, Math.ceil(background.width * resolution))
        height: Math.min(background.maxCanvasSide, Math.ceil(background.height * resolution))
        transformOrigin: Item.TopLeft
        scale: 1 / resolution

        onPaint: {
            var ctx = getContext("2d")
            ctx.reset()
            var points = background.scenePoints()
            if (points.length < 3 || canvas.width === 0 || canvas.height === 0)
                return
            ctx.scale(resolution, resolution)
            ctx.fillStyle = "black"
            ctx.strokeStyle = "black"
            ctx.lineWidth = 5
            ctx.lineCap = "square"
            ctx.beginPath()
            for (var i = 0; i < points.length; ++i) {
                var px = points[i].x - background.x, py = points[i].y - background.y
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
    }

    Connections {
        target: background.areaData
        function onPointsChanged() {
            console.log("NavAreaBackground areaData: onPointsChanged")
            background.recompute()
        }
        function onRemoved() { mainWindow.mapItem.itemQueue.dispose(background) }
    }
}
