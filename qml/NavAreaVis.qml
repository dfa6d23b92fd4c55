import QtQuick 2.15
import tiv.navareacontainer 1.0

// The navigation areas on the map: one polygon per area and above them one handle per vertex.
Item {
    id: navAreaVis

    property Component backgroundComponent: Qt.createComponent("NavAreaBackground.qml")
    property Component nodeComponent: Qt.createComponent("NavAreaNode.qml")

    function buildArea(area) {
        if (!area.hasUIElement)
            backgroundComponent.createObject(backgroundLayer, { areaData: area })
        var points = area.points
        for (var i = 0; i < points.length; ++i) {
            if (!points[i].hasUIElement)
                nodeComponent.createObject(nodeLayer, { pointData: points[i] })
        }
    }

    function buildAreas() {
        var areas = NavAreaContainer.areas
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
