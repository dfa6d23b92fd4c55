import QtQuick 2.15

// The robot's camera picture beside it, reloaded for every new frame.
Image {
    id: camera
    objectName: "cameraVis"

    property var robotData: null
    readonly property string imageSource: robotData ? "image://CameraImageProvider/" + robotData.id : ""

    width: 320
    height: 240
    cache: false
    transformOrigin: Item.TopLeft
    source: imageSource

    Connections {
        target: camera.robotData
        function onImage0Changed() {
            camera.source = ""
            camera.source = camera.imageSource
        }
    }
}
