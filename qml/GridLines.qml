import QtQuick 2.15
import tiv.appsettings 1.0
import "MapViewMath.js" as MapViewMath

// One-metre grid over -50 m to 50 m in both axes, with each cell's map coordinates at its top-left corner. The
// cells are made the first time the grid is shown and kept from then on.
Item {
    id: grid
    width: 10000
    height: 10000
    x: -width / 2
    y: -height / 2
    visible: AppSettings.gridVisible

    readonly property int cellSize: 100
    readonly property int cellsPerSide: 100

    Loader {
        id: cells
        active: false
        sourceComponent: Item {
            Repeater {
                model: grid.cellsPerSide * grid.cellsPerSide
                Rectangle {
                    x: (index % grid.cellsPerSide) * grid.cellSize
                    y: Math.floor(index / grid.cellsPerSide) * grid.cellSize
                    width: grid.cellSize
                    height: grid.cellSize
                    color: "transparent"
                    border.width: 1
                    border.color: "lightGrey"
                    Text {
                        visible: AppSettings.gridLabelsVisible
                        font.pixelSize: 10
                        color: "black"
                        rotation: -map.rotation
                        transformOrigin: Item.TopLeft
                        text: MapViewMath.gridLabel(parent.x, parent.y)
                    }
                }
            }
        }
    }

    onVisibleChanged: if (visible) cells.active = true
    Component.onCompleted: cells.active = visible
}
