import QtQuick 2.15

// One point of a laser scan, centred on its position; yellow where the scanner saw a reflector.
Rectangle {
    property bool glow: false
    width: 4
    height: 4
    transform: Translate { x: -2; y: -2 }
    opacity: 0.8
    color: glow ? "yellow" : "red"
    visible: false
}
