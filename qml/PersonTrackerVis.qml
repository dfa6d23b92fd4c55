import QtQuick 2.15
import "MapDrawingMath.js" as MapDrawingMath

// The persons a robot tracks, in scene coordinates, from a pool made once: when the robot first reports a person.
Item {
    id: trackerVis
    objectName: "personTrackerVis"

    property var robotData: null
    property int maxPersonItems: 10
    property var persons: []

    function showPersons() {
        var data = robotData ? robotData.smartPersonTrackerData() : []
        var count = MapDrawingMath.shownCount(data.length, maxPersonItems)
        for (var i = 0; i < persons.length; ++i) {
            if (i < count) {
                persons[i].x = 100 * data[i].x
                persons[i].y = -100 * data[i].y
                persons[i].glow = data[i].selected
            }
            persons[i].visible = i < count
        }
    }

    Component {
        id: personComponent
        PersonVis {}
    }

    Connections {
        target: trackerVis.robotData
        function onSmartPersonTrackerDataChanged() { trackerVis.showPersons() }
    }

    Component.onCompleted: {
        var pool = []
        for (var i = 0; i < maxPersonItems; ++i)
            pool.push(personComponent.createObject(trackerVis, { robotId: robotData ? robotData.id : -1, personId: i }))
        persons = pool
        showPersons()
    }
}
