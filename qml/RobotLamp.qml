import QtQuick 2.15

// A robot's signal tower: green above yellow above red, dark while off.
Rectangle {
    id: lamp
    objectName: "robotLamp"

    property var robotData: null

    width: 20
    height: 60
    color: "black"

    Column {
        anchors.fill: parent
        anchors.margins: 2
        spacing: 2

        Repeater {
            model: [
                { name: "green", on: "#00FF00", off: "#006300" },
                { name: "yellow", on: "#FFD800", off: "#776300" },
                { name: "red", on: "#ff0000", off: "#7F0000" }
            ]
            Rectangle {
                objectName: modelData.name + "Lamp"
                width: parent.width
                height: (lamp.height - 2 * 2 - 2 * 2) / 3
                color: lamp.robotData && lamp.robotData[modelData.name + "Lamp"] ? modelData.on : modelData.off
            }
        }
    }
}
