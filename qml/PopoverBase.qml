import QtQuick 2.15
import "PopoverPlacement.js" as PopoverPlacement

// The black speech-bubble panel of a popover. A dialog puts its controls into one column named "content"; the
// panel takes its height from that column each time it is shown.
Canvas {
    id: popover

    property string title: "no title"
    property int arrowy: 20
    property int arroww: 30
    property int arrowh: 12
    readonly property int contentTopMargin: 30
    readonly property int contentMargin: 10

    height: 100 + arrowh
    antialiasing: true

    function contentColumn() {
        for (var i = 0; i < children.length; ++i) {
            if (children[i].objectName === "content")
                return children[i]
        }
        return null
    }

    function calcHeight() {
        var column = contentColumn()
        if (!column) {
            console.warn("calcHeight no content object found")
            return
        }
        var heights = []
        for (var i = 0; i < column.children.length; ++i)
            heights.push(column.children[i].height)
        height = PopoverPlacement.height(heights, column.spacing, contentTopMargin, contentMargin, arrowh)
    }

    onVisibleChanged: {
        if (!visible)
            return
        calcHeight()
        requestPaint()
    }
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()
    onArrowyChanged: requestPaint()

    onPaint: {
        var ctx = getContext("2d")
        ctx.reset()
        var points = PopoverPlacement.outline(width, height, arrowy, arroww, arrowh)
        ctx.beginPath()
        ctx.moveTo(points[0].x, points[0].y)
        for (var i = 1; i < points.length; ++i)
            ctx.lineTo(points[i].x, points[i].y)
        ctx.closePath()
        ctx.fillStyle = "black"
        ctx.fill()
    }

    // An empty spot of the panel keeps the popover open: the click stops here.
    MouseArea {
        anchors.fill: parent
        z: -1
    }

    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: 4
        text: popover.title
        textFormat: Text.PlainText
        color: "white"
        font.bold: true
        font.pixelSize: 20
    }
}
