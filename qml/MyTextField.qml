import QtQuick 2.15
import QtQuick.Controls 2.15

// Single-line text field with black text on a white, thinly framed background.
TextField {
    color: "black"

    background: Rectangle {
        implicitWidth: 100
        implicitHeight: 24
        radius: 2
        border.color: "#333"
        border.width: 1
    }
}
