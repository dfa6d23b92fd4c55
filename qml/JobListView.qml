import QtQuick 2.15
import tiv.jobcontainer 1.0
import tiv.myplant4 1.0
import "EditorRules.js" as EditorRules

// The fleet's jobs, one expandable entry each: centre the view on a job's robot, delete a job.
ListView {
    id: jobListView
    objectName: "jobListView"

    model: JobContainer
    clip: true

    Text {
        objectName: "emptyText"
        anchors.centerIn: parent
        visible: jobListView.count === 0
        text: qsTr("The list of jobs is empty")
        color: "white"
        font.pixelSize: 18
    }

    delegate: Item {
        id: entry
        objectName: "jobEntry"
        width: jobListView.width
        height: 35
        state: "Normal"

        onStateChanged: {
            if (state !== "Detail") {
                height = 35
                return
            }
            var detailHeight = expandImage.height + detailText.height
            console.log("detailHeight:", detailHeight)
            console.log("job keys: ", model.jobKeys)
            console.log("job values: ", model.jobValues)
            height = detailHeight
        }

        Column {
            anchors.fill: parent
            anchors.margins: 5
            spacing: 5

            Row {
                id: header
                height: 30
                width: parent.width
                spacing: 10

                Image {
                    id: expandImage
                    objectName: "expandImage"
                    width: 30
                    height: 30
                    source: entry.state === "Normal" ? "/job_plus" : "/job_minus"
                    MouseArea {
                        anchors.fill: parent
                        onClicked: entry.state = entry.state === "Normal" ? "Detail" : "Normal"
                    }
                }
                Text {
                    objectName: "title"
                    width: header.width - 30 - 2 * 25 - 2 * 15 - 3 * header.spacing
                    text: "ID: " + model.jobId
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 12
                }
                Image {
                    objectName: "centerImage"
                    width: 25
                    height: 25
                    source: "/find"
                    MouseArea {
                        anchors.fill: parent
                        onClicked: {
                            var robot = mainWindow.robotFromId(model.robotId)
                            console.log("Center on " + model.robotId, robot)
                            mainWindow.centerOnRobot(robot)
                        }
                    }
                }
                Image {
                    objectName: "deleteImage"
                    width: 25
                    height: 25
                    source: "/reject"
                    MouseArea {
                        anchors.fill: parent
                        onClicked: {
                            console.log("Delete job " + model.jobId)
                            MyPlant4.deleteJob(model.jobId)
                        }
                    }
                }
            }

            Text {
                id: detailText
                objectName: "detailText"
                x: 15
                // A line longer than the panel goes on in the next line; the entry grows with it.
                width: parent.width - x
                wrapMode: Text.Wrap
                visible: entry.state === "Detail"
                text: EditorRules.jobDetailText(model.jobKeys, model.jobValues)
                textFormat: Text.StyledText
                color: "white"
                font.pixelSize: 16
                lineHeightMode: Text.FixedHeight
                lineHeight: 18
            }
        }
    }
}
