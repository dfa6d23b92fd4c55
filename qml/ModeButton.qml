import QtQuick 2.15
import "Constants.js" as Global
import "controls" as Controls

// A toolbar button with a selection bar along one edge: green while selected.
Controls.ToolButton {
    id: modeButton

    property bool selected: false
    property int orientation: Qt.BottomEdge
    property int margin: 10
    property int margin2: 3
    property int indicatorSize: 5

    width: Global.toolbarHeight
    height: Global.toolbarHeight

    Rectangle {
        objectName: "selectionBar"
        z: 1
        color: modeButton.selected ? "lightgreen" : "grey"
        x: modeButton.orientation === Qt.LeftEdge ? modeButton.margin2 : modeButton.margin
        y: modeButton.orientation === Qt.LeftEdge ? modeButton.margin
                                                  : modeButton.height - modeButton.margin2 - modeButton.indicatorSize
        width: modeButton.orientation === Qt.LeftEdge ? modeButton.indicatorSize
                                                      : modeButton.width - 2 * modeButton.margin
        height: modeButton.orientation === Qt.LeftEdge ? modeButton.height - 2 * modeButton.margin
                                                       : modeButton.indicatorSize
    }
}
