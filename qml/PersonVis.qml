import QtQuick 2.15
import tiv.myplant4 1.0

// A person the robot tracks; a click points the robot's person-following job at it.
Rectangle {
    id: person
    property int robotId: -1
    property int personId: 0
    property bool glow: false

    width: 40
    height: 40
    radius: 20
    transform: Translate { x: -20; y: -20 }
    color: "blue"
    opacity: 0.8
    visible: false

    Rectangle {
        objectName: "glow"
        anchors.centerIn: parent
        width: 60
        height: 60
        radius: 30
        color: "transparent"
        border.width: 10
        border.color: "yellow"
        visible: person.glow
    }

    MouseArea {
        anchors.fill: parent
        onReleased: {
            console.log("Person " + person.personId + " at robot " + person.robotId)
            MyPlant4.startPersonTracking(person.robotId, person.x / 100, -person.y / 100)
        }
    }
}
