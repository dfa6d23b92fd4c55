import QtQuick 2.15
import "Constants.js" as Global
import tiv.dragrule 1.0

// The handle of one navigation-area vertex: selects the vertex and drags it in the editor's pointer sub-mode.
Item {
    id: nodeItem
    objectName: "navAreaNode"

    property var pointData: null
    readonly property bool selected: pointData !== null && mainWindow.currentNavAreaPoint === pointData

    width: 40
    height: 40

    function place() {
        x = Global.m2px(pointData.position.x) - width / 2
        y = Global.m2py(pointData.position.y) - height / 2
    }

    onVisibleChanged: if (!visible) console.log("NavAreaNode is hidden")
    onPointDataChanged: {
        console.log("NavAreaNode onPointDataChanged:", pointData)
        if (!pointData)
            return
        pointData.hasUIElement = true
        place()
    }

    Connections {
        target: nodeItem.pointData
        function onPositionChanged() { nodeItem.place() }
        // Thousands of handles may go at once with a resend: the queue destroys them a share per turn.
        function onRemoved() { mainWindow.mapItem.itemQueue.dispose(nodeItem) }
    }

    // Drawn shadows instead of a shader effect per handle, and discs without edge smoothing: thousands of handles
    // stay cheap to draw while one of them is dragged.
    Rectangle {
        objectName: "glow"
        anchors.centerIn: parent
        width: parent.width + 12
        height: width
        radius: width / 2
        color: "yellow"
        opacity: 0.5
        visible: nodeItem.selected
    }
    Rectangle {
        objectName: "shadow"
        x: 3
        y: 3
        width: parent.width
        height: parent.height
        radius: 20
        antialiasing: false
        color: "black"
        opacity: 0.4
        visible: !nodeItem.selected
    }
    Rectangle {
        id: disc
        objectName: "disc"
        anchors.fill: parent
        radius: 20
        antialiasing: false
        opacity: 0.6
        color: nodeItem.selected ? "darkgreen" : "lightblue"
    }

    Text {
        objectName: "idText"
        anchors.centerIn: parent
        rotation: mainWindow.mapItem ? -mainWindow.mapItem.rotation : 0
        text: nodeItem.pointData ? nodeItem.pointData.id : ""
        textFormat: Text.PlainText
    }

    MouseArea {
        anchors.fill: parent
        enabled: mainWindow.userInteractionMode === Global.editPathNetworkMode
                 && mainWindow.userInteractionSubMode === Global.editPathNetworkPointerMode

        property point pressPoint
        property point startPosition

        function scenePoint(mouse) {
            return mapToItem(nodeItem.parent, mouse.x, mouse.y)
        }

        onPressed: {
            mainWindow.currentNavAreaPoint = nodeItem.pointData
            pressPoint = scenePoint(mouse)
            startPosition = nodeItem.pointData.position
        }
        onPositionChanged: {
            var p = scenePoint(mouse)
            var position = DragRule.draggedPosition(startPosition, Global.p2mx(p.x - pressPoint.x),
                                                    Global.p2my(p.y - pressPoint.y))
            if (position)
                nodeItem.pointData.position = position
        }
    }
}
