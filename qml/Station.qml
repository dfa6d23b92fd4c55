import QtQuick 2.15

// A station on the map. Not built yet beyond the marking of its model object and its removal with it.
Item {
    id: stationItem

    property var station: null
    property bool poseManipulationEnabled: false

    Connections {
        target: stationItem.station
        function onRemoved() {
            stationItem.station.hasUIElement = false
            stationItem.destroy()
        }
    }

    Component.onCompleted: station.hasUIElement = true
}
