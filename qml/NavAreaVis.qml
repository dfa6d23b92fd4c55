import QtQuick 2.15
import tiv.navareacontainer 1.0

// The navigation areas on the map: one polygon per area and above them one handle per vertex. The area being
// drawn gets its items at once, under the operator's clicks; the areas of a document, up to thousands of vertices,
// get theirs a slice at a time through the map's queue, so that a resend never freezes the window. An area that a
// resend keeps keeps its items.
Item {
    id: navAreaVis

    property Component backgroundComponent: Qt.createComponent("NavAreaBackground.qml")
    property Component nodeComponent: Qt.createComponent("NavAreaNode.qml")
    readonly property QtObject itemQueue: mainWindow.mapItem ? mainWindow.mapItem.itemQueue : null

    function makeBackground(area) {
        if (!area.hasUIElement)
            backgroundComponent.createObject(backgroundLayer, { areaData: area })
    }

    function makeNode(point) {
        if (!point.hasUIElement)
            nodeComponent.createObject(nodeLayer, { pointData: point })
    }

    function buildArea(area) {
        makeBackground(area)
        var points = area.points
        for (var i = 0; i < points.length; ++i)
            makeNode(points[i])
    }

    // An area with a polygon has had its vertices' handles made or queued.
    function queueArea(area) {
        if (area.hasUIElement)
            return
        makeBackground(area)
        itemQueue.addList("", area.points, makeNode)
    }

    function buildAreas() {
        var areas = NavAreaContainer.areas
        if (itemQueue) {
            itemQueue.addList("navAreas", areas, queueArea)
            return
        }
        for (var i = 0; i < areas.length; ++i)
            buildArea(areas[i])
    }

    Connections {
        target: NavAreaContainer
        function onAreasChanged() { navAreaVis.buildAreas() }
        function onNewAreaChanged() {
            if (NavAreaContainer.newArea)
                navAreaVis.buildArea(NavAreaContainer.newArea)
        }
    }
    Connections {
        target: NavAreaContainer.newArea
        ignoreUnknownSignals: true
        function onCountChanged() { navAreaVis.buildArea(NavAreaContainer.newArea) }
    }

    Item {
        id: backgroundLayer
        objectName: "navAreaBackgrounds"
        anchors.fill: parent
        z: 0
    }

    Item {
        id: nodeLayer
        objectName: "navAreaNodes"
        anchors.fill: parent
        z: 1
    }

    Component.onCompleted: buildAreas()
}
