import QtQuick 2.15

// A point of the navigation plan; users place its centre (x, y are its top-left corner).
Rectangle {
    property real cost: 0
    width: 20
    height: 20
    radius: 10
    color: "green"
    opacity: 0.8
    visible: false
}
