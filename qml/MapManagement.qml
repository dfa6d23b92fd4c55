import QtQuick 2.15
import tiv.myplant4 1.0
import "Constants.js" as Global
import "PlainText.js" as PlainText
import "controls" as Controls

// The maps of the fleet server's map directory with their previews: set the default map, delete a map, start
// making a new one.
Item {
    id: mapManagement
    objectName: "mapManagement"

    property Item createNewMapMessageBox: null

    Component {
        id: messageBoxComponent
        MessageBox {}
    }

    // The box is modal: it lies over the whole window, above the large buttons too.
    function showBox(properties) {
        return messageBoxComponent.createObject(mainWindow.contentItem, properties)
    }

    // The row of the map the box names, looked up when the operator answers: the map directory may have changed
    // since the box opened, and the row taken then may hold another map now. -1 once the map is gone.
    function indexOfMap(name) {
        var names = MyPlant4.mapList()
        for (var i = 0; i < names.length; ++i) {
            if (names[i] === name)
                return i
        }
        return -1
    }

    function askSetDefault() {
        var name = MyPlant4.mapName(mapList.currentIndex)
        showBox({ text: qsTr("Do you really want to use map<br><b>") + PlainText.escaped(name)
                        + qsTr("</b><br>as default map?"),
                  acceptedCallback: function() {
                      var index = indexOfMap(name)
                      if (index >= 0)
                          MyPlant4.setDefaultMap(index)
                  },
                  rejectedCallback: function() {} })
    }

    function askDelete() {
        var name = MyPlant4.mapName(mapList.currentIndex)
        showBox({ text: qsTr("Do you really want to delete map <br><b>") + PlainText.escaped(name) + qsTr("</b> ?"),
                  acceptedCallback: function() {
                      var index = indexOfMap(name)
                      if (index >= 0)
                          MyPlant4.deleteMap(index)
                  },
                  rejectedCallback: function() {} })
    }

    function askNewMap() {
        createNewMapMessageBox = showBox({
            text: qsTr("Enter the name of the new map<br>going to be created:"),
            textInputEnabled: true,
            textInputDefaultText: "NewMap",
            textInputRegExp: "^[a-zA-Z0-9_\\-]*$",
            textInputMinimumLength: 1,
            acceptedCallback: mapManagement.newMapAccepted,
            rejectedCallback: function() {}
        })
    }

    function newMapAccepted() {
        var name = createNewMapMessageBox.textInputText
        if (MyPlant4.mapListContains(name)) {
            showBox({ text: qsTr("Map with name<br><b>") + PlainText.escaped(name) + qsTr("</b><br>already exists!"),
                      rejectedCallback: function() {} })
            return
        }
        mainWindow.newMapName = name
        mainWindow.userInteractionMode = Global.selectRobotForMappingUserInteractionMode
    }

    function refresh() {
        mapList.model = []
        mapList.model = MyPlant4.mapList()
        mapList.currentIndex = MyPlant4.defaultMapIndex()
    }

    Connections {
        target: MyPlant4
        function onMapListChanged() { mapManagement.refresh() }
    }

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: "#333333" }
            GradientStop { position: 0.5; color: "#555555" }
            GradientStop { position: 1; color: "#333333" }
        }
    }

    Row {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        anchors.bottomMargin: 10
        anchors.topMargin: 30
        spacing: 10

        ListView {
            id: mapList
            objectName: "mapList"
            y: 40
            width: row.width - 200
            height: row.height - 100
            model: MyPlant4.mapList()
            focus: true
            preferredHighlightBegin: 80
            preferredHighlightEnd: 120
            highlightRangeMode: ListView.ApplyRange
            boundsBehavior: Flickable.StopAtBounds
            highlightFollowsCurrentItem: false
            currentIndex: MyPlant4.defaultMapIndex()

            highlight: Rectangle {
                width: 180
                height: 40
                radius: 5
                color: "lightsteelblue"
                y: mapList.currentItem ? mapList.currentItem.y + 30 : 0
                Behavior on y { SpringAnimation { spring: 3; damping: 0.2 } }
            }

            delegate: Item {
                objectName: "mapEntry"
                width: 300
                height: 100
                readonly property bool isDefault: index === MyPlant4.defaultMapIndex()

                Image {
                    id: preview
                    objectName: "preview"
                    x: 20
                    width: 95
                    height: 95
                    anchors.verticalCenter: parent.verticalCenter
                    cache: false
                    source: "image://MapProvider/preview-" + modelData
                }
                Text {
                    objectName: "mapName"
                    anchors.left: preview.right
                    anchors.leftMargin: 20
                    anchors.verticalCenter: parent.verticalCenter
                    text: modelData
                    textFormat: Text.PlainText
                    font.bold: parent.isDefault
                    color: parent.isDefault ? "red" : "white"
                    font.pixelSize: parent.isDefault ? 20 : 16
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: mapList.currentIndex = index
                }
            }
        }

        Column {
            spacing: 5
            readonly property bool onDefault: mapList.currentIndex === MyPlant4.defaultMapIndex()

            Controls.Button {
                objectName: "setDefaultButton"
                width: 170
                height: 40
                text: qsTr("Set as default map")
                enabled: !parent.onDefault
                onClicked: mapManagement.askSetDefault()
            }
            Controls.Button {
                objectName: "deleteButton"
                width: 170
                height: 40
                text: qsTr("Delete map")
                enabled: !parent.onDefault
                onClicked: mapManagement.askDelete()
            }
            Controls.Button {
                objectName: "createButton"
                width: 170
                height: 40
                text: qsTr("Create new map")
                onClicked: mapManagement.askNewMap()
            }
        }
    }
}
