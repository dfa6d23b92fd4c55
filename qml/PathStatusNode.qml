import QtQuick 2.15
import "MapDrawingMath.js" as MapDrawingMath

// A status point of the fleet's layout: a square in the colour of its status, centred on its position.
Item {
    id: node
    objectName: "pathStatusNode"

    property var pathStatusData: null
    property real tx: -15
    property real ty: -15
    readonly property real uprightRotation: mainWindow.mapItem ? -mainWindow.mapItem.rotation : 0

    width: 30
    height: 30
    transform: Translate { x: node.tx; y: node.ty }

    // Position and colour; a status outside the table keeps the colour it had. A point the fleet moves moves its
    // node, so that a rebroadcast keeps the nodes of the points that stay.
    function update() {
        if (!pathStatusData)
            return
        x = 100 * pathStatusData.x
        y = -100 * pathStatusData.y
        if (mainWindow.mapItem)
            mainWindow.mapItem.viewCuller.place(node)
        var color = MapDrawingMath.statusColor(pathStatusData.status)
        if (color !== null)
            square.color = color
    }

    onPathStatusDataChanged: {
        if (!pathStatusData) {
            mainWindow.mapItem.itemQueue.dispose(node)
            return
        }
        label.text = pathStatusData.id
        update()
    }

    Connections {
        target: node.pathStatusData
        function onStatusChanged(status) { node.update() }
        function onXChanged() { node.update() }
        function onYChanged() { node.update() }
        function onRemoved() { node.pathStatusData = null }
    }

    Component.onCompleted: {
        if (pathStatusData)
            label.text = pathStatusData.id
        update()
    }

    Rectangle {
        id: square
        objectName: "square"
        anchors.fill: parent
        radius: 10
        opacity: 0.5
        color: "black"
    }

    Text {
        id: label
        objectName: "label"
        x: 5
        y: 5
        rotation: node.uprightRotation
        text: "na"
        textFormat: Text.PlainText
        visible: mainWindow.pathStatusNodeIdNumberVisible
    }
}
