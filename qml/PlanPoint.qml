import QtQuick 2.15

// A point of the navigation plan.
Rectangle {
    property real cost: 0
    width: 20
    height: 20
    radius: 10
    transform: Translate { x: -10; y: -10 }
    color: "green"
    opacity: 0.8
    visible: false
}
