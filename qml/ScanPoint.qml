import QtQuick 2.15

// One point of a laser scan; users place its centre (x, y are its top-left corner, 2 pixels up and left of it).
// Yellow where the scanner saw a reflector.
Rectangle {
    property bool glow: false
    width: 4
    height: 4
    opacity: 0.8
    color: glow ? "yellow" : "red"
    visible: false
}
