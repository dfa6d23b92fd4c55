import QtQuick 2.15

// A robot's signal tower: green above yellow above red, dark while off.
Rectangle {
    id: lamp
    objectName: "robotLamp"

    property var robotData: null

    // One lamp of the tower, `row` from the top; margins and gaps of 2 pixels.
    component Light: Rectangle {
        property int row: 0
        property bool on: false
        property color onColor
        property color offColor
        x: 2
        y: 2 + row * (height + 2)
        width: lamp.width - 2 * 2
        height: (lamp.height - 2 * 2 - 2 * 2) / 3
        color: on ? onColor : offColor
    }

    width: 20
    height: 60
    color: "black"

    Light {
        objectName: "greenLamp"
        row: 0
        on: lamp.robotData ? lamp.robotData.greenLamp : false
        onColor: "#00FF00"
        offColor: "#006300"
    }
    Light {
        objectName: "yellowLamp"
        row: 1
        on: lamp.robotData ? lamp.robotData.yellowLamp : false
        onColor: "#FFD800"
        offColor: "#776300"
    }
    Light {
        objectName: "redLamp"
        row: 2
        on: lamp.robotData ? lamp.robotData.redLamp : false
        onColor: "#ff0000"
        offColor: "#7F0000"
    }
}
