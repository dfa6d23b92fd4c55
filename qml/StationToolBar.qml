import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import tiv.station 1.0
import tiv.stationscontainer 1.0
import "Constants.js" as Global
import "controls" as Controls

// Edits the selected station: centre, move, docking pose, remove, station type, docking type and belts.
Item {
    id: stationToolBar
    objectName: "stationToolBar"

    width: 150
    height: grid.height

    readonly property Item item: mainWindow.currentStationItem
    readonly property var station: item ? item.station : null
    property int stationType: -1
    property int dockingType: -1
    property int numBelts: 0
    readonly property bool selectingDockingPose:
        mainWindow.userInteractionSubMode === Global.editPathNetworkSelectStationGoalPoseMode

    function follow() {
        stationType = station ? station.stationType : -1
        dockingType = station ? station.dockingType : -1
        numBelts = station ? station.numBelts : 0
    }
    onStationChanged: follow()
    Connections {
        target: stationToolBar.station
        function onStationTypeChanged() { stationToolBar.follow() }
        function onDockingTypeChanged() { stationToolBar.follow() }
        function onNumBeltsChanged() { stationToolBar.follow() }
    }

    function set(property, value, name) {
        console.log(name)
        if (station && station[property] !== value)
            station[property] = value
    }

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
            ToolTip.text: qsTr("Hide station toolbar.")
            clickedCallback: function() {
                if (stationToolBar.item)
                    stationToolBar.item.poseManipulationEnabled = false
                mainWindow.currentStationItem = null
                mainWindow.userInteractionSubMode = Global.editPathNetworkPointerMode
            }
        }
        Controls.ToolButton {
            objectName: "centerButton"
            Layout.columnSpan: 2
            Layout.preferredWidth: 150
            Layout.preferredHeight: 49.5
            source: "/findrobotfromtoolbar"
            ToolTip.text: qsTr("Center view on station.")
            clickedCallback: function() { mainWindow.centerOnStation(stationToolBar.item) }
            Text {
                objectName: "title"
                anchors.left: parent.left
                anchors.leftMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                color: "white"
                textFormat: Text.PlainText
                text: qsTr("Station ") + (stationToolBar.station ? stationToolBar.station.id : "na")
            }
        }
        ModeButton {
            objectName: "moveButton"
            selected: stationToolBar.item !== null && stationToolBar.item.poseManipulationEnabled
            source: "/movegoalpose"
            ToolTip.text: qsTr("<b>Activate <i>move station</i> mode.<b><br><br>"
                               + "In <i>move station</i> you can:<br>" + " - move a station to a new position<br>"
                               + " - rotate a station")
            clickedCallback: function() {
                if (stationToolBar.item)
                    stationToolBar.item.poseManipulationEnabled = !stationToolBar.item.poseManipulationEnabled
            }
        }
        ModeButton {
            objectName: "dockingPoseButton"
            selected: stationToolBar.selectingDockingPose
            source: "/dockingPoseSelectionButton"
            ToolTip.text: qsTr("Select docking pose.")
            clickedCallback: function() {
                if (stationToolBar.selectingDockingPose) {
                    mainWindow.userInteractionSubMode = Global.editPathNetworkPointerMode
                    return
                }
                mainWindow.currentStationGoalPose = null
                mainWindow.userInteractionSubMode = Global.editPathNetworkSelectStationGoalPoseMode
            }
        }
        Controls.ToolButton {
            objectName: "removeButton"
            Layout.preferredWidth: 75
            Layout.preferredHeight: 75
            source: "/removeitem"
            ToolTip.text: qsTr("Remove station.")
            clickedCallback: function() {
                console.log("Remove station ", stationToolBar.item)
                console.log("Remove station ", stationToolBar.station)
                console.log("Remove station ", stationToolBar.station ? stationToolBar.station.id : "")
                if (stationToolBar.station)
                    StationsContainer.removeStation(stationToolBar.station.id)
            }
        }
        Item {
            Layout.preferredWidth: 75
            Layout.preferredHeight: 75
        }

        Repeater {
            model: [
                { title: qsTr("Station type"), color: "black", height: 112.5, property: "stationType",
                  enabledWhenCs: false, choices: [
                    { name: "BXS", label: qsTr("BXS"), value: Station.StationType_SMALL_BXS },
                    { name: "CS_BXS", label: qsTr("Plant 4"), value: Station.StationType_CS_BXS },
                    { name: "Manual", label: qsTr("Manual"), value: Station.StationType_Manual } ] },
                { title: qsTr("Docking type"), color: "#222", height: 127.5, property: "dockingType",
                  enabledWhenCs: false, choices: [
                    { name: "Laser", label: qsTr("Laser"), value: Station.DockingType_Laser },
                    { name: "Laser-Ir", label: qsTr("Laser-IR"), value: Station.DockingType_Laser_IR },
                    { name: "Vision", label: qsTr("Vision"), value: Station.DockingType_Vision } ] },
                { title: qsTr("Num belts"), color: "black", height: 150, property: "numBelts",
                  enabledWhenCs: true, choices: [1, 2, 3, 4].map(function(n) {
                      return { name: n + " belt", label: n + " " + qsTr("belt"), value: n } }) }
            ]
            Rectangle {
                id: panel
                property var group: modelData
                objectName: group.property + "Panel"
                Layout.columnSpan: 2
                Layout.preferredWidth: 150
                Layout.preferredHeight: group.height
                color: group.color
                enabled: !group.enabledWhenCs || stationToolBar.stationType === Station.StationType_CS_BXS

                Controls.GroupBox {
                    anchors.centerIn: parent
                    title: panel.group.title
                    Column {
                        Repeater {
                            model: panel.group.choices
                            Controls.RadioButton {
                                height: 26
                                padding: 0
                                objectName: panel.group.property + "Radio" + modelData.value
                                text: modelData.label
                                checked: stationToolBar[panel.group.property] === modelData.value
                                onToggled: stationToolBar.set(panel.group.property, modelData.value, modelData.name)
                            }
                        }
                    }
                }
            }
        }
    }
}
