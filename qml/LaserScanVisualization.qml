import QtQuick 2.15
import "MapDrawingMath.js" as MapDrawingMath

// The robot's latest laser scan in its own frame, from a pool of points made once.
Item {
    id: scanVis
    objectName: "laserScanVis"

    property var robotData: null
    property int maxScanItems: 600
    property var points: []
    property int shownPoints: 0

    function showScan(scanPoints, intensities) {
        var count = MapDrawingMath.shownCount(scanPoints.length, maxScanItems)
        for (var i = 0; i < points.length; ++i) {
            var point = points[i]
            if (i < count) {
                point.x = 100 * scanPoints[i].x - point.width / 2
                point.y = -100 * scanPoints[i].y - point.height / 2
                point.glow = i < intensities.length && intensities[i] > 0
            }
            point.visible = i < count
        }
        shownPoints = count
    }

    Component {
        id: scanPointComponent
        ScanPoint {}
    }

    Connections {
        target: scanVis.robotData
        function onScanPointsChanged(scanPoints, intensities) { scanVis.showScan(scanPoints, intensities) }
    }

    Component.onCompleted: {
        var pool = []
        for (var i = 0; i < maxScanItems; ++i)
            pool.push(scanPointComponent.createObject(scanVis))
        points = pool
    }
}
