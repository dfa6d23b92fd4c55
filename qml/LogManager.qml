import QtQuick 2.15
import QtQuick.Controls 2.15
import tiv.utils 1.0
import "EditorRules.js" as EditorRules
import "controls" as Controls

// The log files of one robot: lists them, downloads one with a progress display and opens the saved file's
// folder.
Rectangle {
    id: logManager
    objectName: "logManager"

    property QtObject robotData: null
    property string progressText: ""
    property string savedPath: ""
    readonly property int buttonFontSize: Qt.platform.os === "windows" ? 12 : 14

    anchors.fill: parent
    color: "#05CDCDCD"

    onRobotDataChanged: if (!robotData) logManager.destroy()
    Component.onCompleted: robotData.getLogList()

    Connections {
        target: logManager.robotData
        function onLogListChanged(logList) {
            console.log("onLogListChanged")
            logListView.model = logList
        }
        function onDownloadLogStatusChanged(status) {
            logListView.enabled = false
            console.log("onDownloadLogStatusChanged ", JSON.stringify(status))
            var shown = EditorRules.logDownloadStatus(status, logManager.progressText, qsTr("Log downloaded to"))
            logManager.progressText = shown.text
            if (shown.path !== "")
                logManager.savedPath = shown.path
            progressBar.value = shown.progress
        }
    }

    // Nothing beneath the overlay can be used while it is open.
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        onWheel: wheel.accepted = true
    }

    Rectangle {
        id: page
        anchors.fill: parent
        anchors.margins: 50
        color: "#D9DADA"
        radius: 5

        Column {
            anchors.fill: parent

            Item {
                width: parent.width
                height: 40

                Controls.ToolButton {
                    objectName: "doneButton"
                    x: 10
                    width: 40
                    height: 40
                    text: "Done"
                    textColor: "#00A0E3"
                    fontSize: logManager.buttonFontSize
                    backgroudColor: "transparent"
                    ToolTip.text: "Done"
                    clickedCallback: function() {
                        if (logManager.robotData)
                            logManager.robotData.stopLogAction()
                        logManager.destroy()
                    }
                }
                Text {
                    objectName: "title"
                    x: 50
                    width: parent.width - 100
                    height: 40
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    text: qsTr("Logs of robot ") + (logManager.robotData ? logManager.robotData.id : "")
                    textFormat: Text.PlainText
                    color: "black"
                    font.bold: true
                    font.pointSize: 12
                }
            }

            Rectangle {
                width: parent.width
                height: 2
                color: "black"
            }

            Item {
                width: parent.width
                height: page.height - 42

                ListView {
                    id: logListView
                    objectName: "logList"
                    anchors.fill: parent
                    anchors.margins: 5
                    clip: true
                    model: []

                    delegate: Row {
                        objectName: "logEntry"
                        height: 50
                        spacing: 10

                        Controls.ToolButton {
                            id: downloadButton
                            objectName: "downloadButton"
                            width: 40
                            height: 40
                            source: "/icons/download.png"
                            backgroudColor: "transparent"
                            Controls.PlainToolTip {
                                objectName: "downloadToolTip"
                                visible: downloadButton.hovered
                                text: "Download " + modelData.NAME
                            }
                            clickedCallback: function() {
                                logManager.robotData.downloadLog(modelData.TYPE, modelData.NAME)
                            }
                        }
                        Text {
                            objectName: "logName"
                            text: (modelData.ISCURRENT ? "*" : "") + modelData.NAME + " " + modelData.TYPE
                            textFormat: Text.PlainText
                            color: "black"
                            font.pixelSize: 12
                        }
                        Text {
                            width: 40
                            text: String(modelData.NUMCRASHES)
                            textFormat: Text.PlainText
                            color: "black"
                            font.pixelSize: 12
                        }
                        Text {
                            text: String(modelData.DATE)
                            textFormat: Text.PlainText
                            color: "black"
                            font.pixelSize: 12
                        }
                    }
                }
            }
        }

        Rectangle {
            objectName: "progressPanel"
            x: 20
            width: page.width - 40
            height: 200
            anchors.verticalCenter: parent.verticalCenter
            color: "#05CDCDCD"
            visible: !logListView.enabled

            ProgressBar {
                id: progressBar
                objectName: "progressBar"
                anchors.fill: parent
                anchors.margins: 10
                padding: 2
                from: 0
                to: 1
                background: Rectangle {
                    color: "#e6e6e6"
                    radius: 3
                }
                contentItem: Item {
                    Rectangle {
                        width: progressBar.visualPosition * parent.width
                        height: parent.height
                        radius: 2
                        color: "#17a81a"
                    }
                }
            }
            // Centred over the bar; while the saved file's path shows, just above it.
            Text {
                objectName: "progressText"
                anchors.horizontalCenter: parent.horizontalCenter
                y: showButton.visible ? showButton.y - height - 5 : (parent.height - height) / 2
                width: parent.width - 40
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: logManager.progressText
                textFormat: Text.PlainText
                color: "black"
                font.pointSize: 12
            }
            // A long path goes on in further lines; the button grows upwards with them.
            Controls.ToolButton {
                id: showButton
                objectName: "showButton"
                x: 50
                width: parent.width - 100
                height: Math.max(40, textHeight)
                y: parent.height - 60 - height
                visible: logManager.savedPath !== ""
                text: logManager.savedPath
                textColor: "darkblue"
                textWrapMode: Text.Wrap
                fontSize: logManager.buttonFontSize
                backgroudColor: "transparent"
                hoveredColor: "transparent"
                Controls.PlainToolTip {
                    objectName: "showToolTip"
                    visible: showButton.hovered
                    text: "Show " + logManager.savedPath + " in file brwoser"
                }
                clickedCallback: function() {
                    Utils.showInFolder(logManager.savedPath)
                    logListView.enabled = true
                    logManager.savedPath = ""
                }
            }
        }
    }
}
