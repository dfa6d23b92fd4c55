import QtQuick 2.15
import "MapDrawingMath.js" as MapDrawingMath

// A segment of the navigation plan, coloured from green (cost 0) to red (cost 1).
Rectangle {
    id: line
    property real cost: 0

    function setLine(x0, y0, x1, y1, segmentCost) {
        var bar = MapDrawingMath.bar(x0, y0, x1, y1, 10)
        line.x = bar.x
        line.y = bar.y
        line.width = bar.width
        line.height = bar.height
        line.rotation = bar.rotation
        line.cost = segmentCost
        line.color = MapDrawingMath.costColor(segmentCost)
    }

    height: 10
    color: "lightgreen"
    opacity: 0.5
    visible: false
}
