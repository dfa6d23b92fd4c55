import QtQuick 2.15
import "Constants.js" as Global

// The corridor-width handle of a line: on the middle of the bar's upper edge, turned like the bar; dragged up, it
// widens the path's corridor. Drawn in the network's handle layer above the bars, the live one while the line is.
Image {
    id: handle
    objectName: "widthHandle"

    property Item line: null
    // The path-network layer.
    property Item network: null
    readonly property real angle: line ? line.rotation * Math.PI / 180 : 0

    parent: line && network ? (line.live ? network.liveLayers.handles : network.restingLayers.handles) : null
    x: line ? line.x + line.width / 2 + line.height / 2 * Math.sin(angle) - width / 2 : 0
    y: line ? line.y + line.height / 2 - line.height / 2 * Math.cos(angle) - height / 2 : 0
    z: line ? line.z : 0
    width: 50
    height: 50
    rotation: line ? line.rotation : 0
    visible: line !== null && line.visible
    source: "/adjustwidth"

    Component.onCompleted: line.widthHandle = handle
    Component.onDestruction: {
        if (line && line.widthHandle === handle)
            line.widthHandle = null
    }

    MouseArea {
        anchors.fill: parent
        property real pressThickness: 0
        property real pressY: 0
        onPressed: {
            pressThickness = handle.line.height
            pressY = mouse.y
        }
        onPositionChanged: handle.line.path.corridorWidth = (pressThickness + pressY - mouse.y) / Global.sceneScale
    }
}
