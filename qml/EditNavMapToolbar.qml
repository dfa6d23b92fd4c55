import QtQuick 2.15
import QtQuick.Controls 2.15
import tiv.navmappainter 1.0
import "Constants.js" as Global
import "controls" as Controls

// The navigation-map editor's toolbar: pointer, pencil and rubber sub-modes, reset and filter.
Column {
    id: editNavMapToolbar

    Repeater {
        model: [
            { name: "pointerButton", image: "/pointer", subMode: Global.editNavMapPointerMode,
              tip: qsTr("<b>Activate <i>pointer</i> mode.</b><br><br>" + "In <i>pointer</i> mode you can:<br>"
                        + " - move and scale the map") },
            { name: "pencilButton", image: "/pencil", subMode: Global.editNavMapPencilMode,
              tip: qsTr("<b>Activate <i>pencil</i> mode.</b><br><br>" + "In <i>pencil</i> mode you can:<br>"
                        + " - paint forbidden areas") },
            { name: "rubberButton", image: "/rubber", subMode: Global.editNavMapRubberMode,
              tip: qsTr("<b>Activate <i>rubber</i> mode.</b><br><br>" + "In <i>rubber</i> mode you can:<br>"
                        + " - mark areas as free of obstacles") }
        ]
        ModeButton {
            objectName: modelData.name
            orientation: Qt.LeftEdge
            source: modelData.image
            selected: mainWindow.userInteractionSubMode === modelData.subMode
            ToolTip.text: modelData.tip
            clickedCallback: function() { mainWindow.userInteractionSubMode = modelData.subMode }
        }
    }

    Controls.ToolButton {
        objectName: "resetButton"
        width: Global.toolbarHeight
        height: Global.toolbarHeight
        source: "/copywalls"
        ToolTip.text: qsTr("<b>Reset the navigation map</b><br><br>"
                           + "i.e. overwrite the navigation map with the localization map.")
        clickedCallback: function() { NavMapPainter.resetNavMap() }
    }

    Controls.ToolButton {
        objectName: "filterButton"
        width: Global.toolbarHeight
        height: Global.toolbarHeight
        source: "/navmapfilter"
        ToolTip.text: qsTr("<b>Filter out small regions marked as obstacle.</b><br><br>"
                           + "Measurement errors from the laser scanner can result in very small<br>"
                           + "regions marked as obstacle.")
        clickedCallback: function() { NavMapPainter.filterNavMap() }
    }
}
