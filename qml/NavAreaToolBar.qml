import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import tiv.navareacontainer 1.0
import "Constants.js" as Global
import "controls" as Controls

// Edits the area of the selected navigation-area vertex: remove the vertex or the whole area.
Item {
    id: navAreaToolBar
    objectName: "navAreaToolBar"

    width: 150
    height: grid.height

    readonly property var point: mainWindow.currentNavAreaPoint
    readonly property var area: point ? point.area : null

    GridLayout {
        id: grid
        columns: 2
        rowSpacing: 0
        columnSpacing: 0
        width: 150

        Controls.ToolButton {
            objectName: "closeButton"
            Layout.columnSpan: 2
            Layout.preferredWidth: 150
            Layout.preferredHeight: 49.5
            source: "/closeverticaltoolbar"
            ToolTip.text: qsTr("Hide navigation area toolbar.")
            clickedCallback: function() {
                mainWindow.currentNavAreaPoint = null
                mainWindow.userInteractionSubMode = Global.editPathNetworkPointerMode
            }
        }
        Controls.ToolButton {
            objectName: "removeVertexButton"
            Layout.preferredWidth: 75
            Layout.preferredHeight: 75
            source: "/removepathnode"
            ToolTip.text: qsTr("Remove navigation area node.")
            enabled: navAreaToolBar.area !== null && navAreaToolBar.area.count > 3
            active: enabled
            clickedCallback: function() {
                var area = navAreaToolBar.area
                area.removePoint(navAreaToolBar.point)
                mainWindow.currentNavAreaPoint = area.points[0]
            }
        }
        Controls.ToolButton {
            objectName: "removeAreaButton"
            Layout.preferredWidth: 75
            Layout.preferredHeight: 75
            source: "/removepath"
            ToolTip.text: qsTr("Remove navigation area.")
            clickedCallback: function() {
                NavAreaContainer.removeArea(navAreaToolBar.area)
                mainWindow.currentNavAreaPoint = null
            }
        }
    }
}
