import QtQuick 2.15
import tiv.pathstatus 1.0
import tiv.pathstatuslayer 1.0

// The fleet's path status on the map: one square per status point of the layout, with the point's id while the
// operator asks for the ids.
PathStatusLayer {
    objectName: "pathStatusVis"

    pathStatus: PathStatus
    culler: mainWindow.mapItem ? mainWindow.mapItem.viewCuller : null
    labelsShown: mainWindow.pathStatusNodeIdNumberVisible
    labelComponent: Text {
        // Set by the layer.
        property int pointId

        objectName: "pathStatusLabel"
        // From the centre of the point's square.
        x: -10
        y: -10
        rotation: mainWindow.mapItem ? -mainWindow.mapItem.rotation : 0
        text: pointId
        textFormat: Text.PlainText
    }
}
