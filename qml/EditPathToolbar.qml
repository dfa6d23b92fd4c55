import QtQuick 2.15
import QtQuick.Controls 2.15
import tiv.pathnetwork 1.0
import tiv.navareacontainer 1.0
import "Constants.js" as Global
import "EditorRules.js" as EditorRules
import "controls" as Controls

// The path-network editor's own toolbar: the sub-mode buttons and the finish button of a new path or area.
Item {
    id: editPathToolbar
    objectName: "editPathToolbar"

    width: 2 * Global.toolbarHeight
    height: column.height

    readonly property var modeButtons: [
        { name: "pointerButton", image: "/pointer", subMode: Global.editPathNetworkPointerMode,
          tip: qsTr("<b>Activate <i>pointer</i> mode.</b><br><br>" + "In <i>pointer</i> mode you can:<br>"
                    + " - move and scale the map<br>" + " - move path nodes<br>"
                    + " - click path nodes to display the path node dialog<br>"
                    + " - drag path width arrows to change the path width") },
        { name: "addPathButton", image: "/addpath", subMode: Global.editPathNetworkAddPathMode,
          tip: qsTr("<b>Activate <i>path creation</i> mode.<b><br><br>" + "In <i>path creation</i> you can:<br>"
                    + " - click into the map to place the first node of the new path<br>"
                    + " - click into the map to place the second and more path nodes<br>"
                    + " - when your path is finished click the accept button next to this button<br><br>"
                    + "If you want to discard your new path just enter pointer mode by pressing the pointer button.") },
        { name: "addPoseButton", image: "/addgoalpose", subMode: Global.editPathNetworkAddGoalPoseMode,
          tip: qsTr("<b>Activate <i>add pose</i> mode.<b><br><br>" + "In <i>add pose</i> you can:<br>"
                    + " - click into the map to create a new pose") },
        { name: "addStationButton", image: "/addstation", subMode: Global.editPathNetworkAddStationMode,
          tip: qsTr("<b>Activate <i>add station</i> mode.<b><br><br>" + "In <i>add station</i> mode you can:<br>"
                    + " - click into the map to create a new station") },
        { name: "createAreaButton", image: "/createnavarea", subMode: Global.editPathNetworkCreateNavAreaMode,
          tip: qsTr("<b>Activate <i>create navigation area</i> mode.<b><br><br>"
                    + "In <i>create navigation area</i> mode you can:<br>"
                    + " - click into the map to create a polygon<br>"
                    + "   defining an area where the robots are using<br>" + "   in free navigation.") }
    ]

    property var finish: EditorRules.finishButton(0, 0, 0)

    function updateFinishButton() {
        var area = NavAreaContainer.newArea
        finish = EditorRules.finishButton(mainWindow.userInteractionSubMode, PathNetwork.newPathCount(),
                                          area ? area.count : 0)
    }

    function finishClicked() {
        if (mainWindow.userInteractionSubMode === Global.editPathNetworkAddPathMode) {
            if (PathNetwork.newPathCount() > 1)
                PathNetwork.acceptNewPath()
            else
                PathNetwork.rejectNewPath()
        } else if (mainWindow.userInteractionSubMode === Global.editPathNetworkCreateNavAreaMode) {
            var area = NavAreaContainer.newArea
            if (area && area.count > 2)
                NavAreaContainer.acceptNewArea()
            else
                NavAreaContainer.rejectNewArea()
        }
        updateFinishButton()
    }

    Connections {
        target: PathNetwork
        function onNewPathChanged() { editPathToolbar.updateFinishButton() }
        function onPathChanged(path) { editPathToolbar.updateFinishButton() }
    }
    Connections {
        target: NavAreaContainer
        function onNewAreaChanged() { editPathToolbar.updateFinishButton() }
    }
    Connections {
        target: NavAreaContainer.newArea
        ignoreUnknownSignals: true
        function onCountChanged() { editPathToolbar.updateFinishButton() }
    }
    // Every sub-mode change drops a new path that the finish button did not keep.
    Connections {
        target: mainWindow
        function onUserInteractionSubModeChanged() {
            PathNetwork.rejectNewPath()
            editPathToolbar.updateFinishButton()
        }
    }

    Column {
        id: column
        Repeater {
            model: editPathToolbar.modeButtons
            ModeButton {
                objectName: modelData.name
                source: modelData.image
                selected: mainWindow.userInteractionSubMode === modelData.subMode
                ToolTip.text: modelData.tip
                clickedCallback: function() {
                    mainWindow.userInteractionSubMode = modelData.subMode
                    if (modelData.subMode === Global.editPathNetworkCreateNavAreaMode)
                        NavAreaContainer.createNewArea()
                }
            }
        }
    }

    Controls.ToolButton {
        id: finishButton
        objectName: "finishButton"
        x: Global.toolbarHeight
        y: editPathToolbar.finish.state === "createNavArea" ? 4 * Global.toolbarHeight : Global.toolbarHeight
        visible: editPathToolbar.finish.state !== ""
        source: editPathToolbar.finish.image
        ToolTip.text: qsTr("Click to accept the new path.<br>"
                           + "Exit <i>path creation</i> mode without clicking this button will destroy the new path.")
        clickedCallback: editPathToolbar.finishClicked
        width: Global.toolbarHeight
        height: Global.toolbarHeight
        Behavior on y { NumberAnimation { duration: 1000 } }
    }
}
