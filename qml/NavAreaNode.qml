import QtQuick 2.15
import QtGraphicalEffects 1.15
import "Constants.js" as Global
import "EditorRules.js" as EditorRules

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
        function onRemoved() { nodeItem.destroy() }
    }

    Rectangle {
        id: disc
        anchors.fill: parent
        radius: 20
        opacity: 0.6
        color: nodeItem.selected ? "darkgreen" : "lightblue"
        visible: false
    }
    Glow {
        anchors.fill: disc
        source: disc
        visible: nodeItem.selected
        color: "yellow"
        radius: 12
        spread: 0.5
        samples: 16
    }
    DropShadow {
        anchors.fill: disc
        source: disc
        visible: !nodeItem.selected
        color: "black"
        radius: 8
        horizontalOffset: 3
        verticalOffset: 3
        samples: 16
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
            var position = EditorRules.draggedPosition(startPosition, Global.p2mx(p.x - pressPoint.x),
                                                       Global.p2my(p.y - pressPoint.y))
            if (position)
                nodeItem.pointData.position = position
        }
    }
}
