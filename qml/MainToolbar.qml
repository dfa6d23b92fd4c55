import QtQuick 2.15
import QtQuick.Controls 2.15
import tiv.appsettings 1.0
import tiv.help 1.0
import "Constants.js" as Global
import "controls" as Controls

// The bottom strip of the normal mode, right to left: help, connection, map management, the two editors,
// settings and the two right-hand lists; the version stands above its right end.
Item {
    id: toolbar
    height: Global.toolbarHeight

    function showList(list) {
        mainWindow.visibleListView = mainWindow.visibleListView === list ? Global.visibleListViewNone : list
    }

    function openPopover(caller, popover) {
        var corner = caller.mapToItem(mainItem, 0, 0)
        mainWindow.popoverCallerRect = Qt.rect(corner.x, corner.y, caller.width, caller.height)
        mainWindow.popoverMode = popover
    }

    Text {
        objectName: "versionLabel"
        anchors.right: parent.right
        // Beside the right-hand list while it shows, not over its last entry.
        anchors.rightMargin: mainWindow.visibleListView !== Global.visibleListViewNone ? listPanel.width + 5 : 5
        anchors.bottom: parent.top
        anchors.bottomMargin: 5
        color: "white"
        textFormat: Text.PlainText
        text: KorvellaPlantVersion
    }

    Row {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        layoutDirection: Qt.RightToLeft

        ModeButton {
            objectName: "helpButton"
            source: "/help"
            ToolTip.text: qsTr("Show") + qsTr(" help pages.")
            clickedCallback: function() { Help.open() }
        }

        ConnectButton {
            objectName: "connectButton"
        }

        Controls.ToolButton {
            objectName: "mapManagementButton"
            width: Global.toolbarHeight
            height: Global.toolbarHeight
            source: "/mapmanagement"
            ToolTip.text: qsTr("Show") + qsTr(" the Map Management dialog.")
            clickedCallback: function() { mainWindow.userInteractionMode = Global.mapManagementUserInteractionMode }
        }

        Controls.ToolButton {
            objectName: "editNavMapButton"
            width: Global.toolbarHeight
            height: Global.toolbarHeight
            source: "/editnavmap"
            ToolTip.text: qsTr("Show") + qsTr(" the Navigation Map Editor.")
            clickedCallback: function() { mainWindow.userInteractionMode = Global.editNavMapMode }
        }

        Controls.ToolButton {
            objectName: "editPathNetworkButton"
            width: Global.toolbarHeight
            height: Global.toolbarHeight
            source: "/editpathandpose"
            ToolTip.text: qsTr("Show") + qsTr(" the Path Network and Pose Editor.")
            clickedCallback: function() { mainWindow.userInteractionMode = Global.editPathNetworkMode }
        }

        ModeButton {
            id: settingsButton
            objectName: "settingsButton"
            source: "/settingsbutton"
            selected: mainWindow.popoverMode === Global.popoverSettingsVisible
            ToolTip.text: (selected ? qsTr("Hide") : qsTr("Show")) + qsTr(" the settings dialog.")
            clickedCallback: function() { toolbar.openPopover(settingsButton, Global.popoverSettingsVisible) }
        }

        ModeButton {
            objectName: "robotListButton"
            source: "/korvellalistbutton"
            selected: mainWindow.visibleListView === Global.visibleListViewKorvella
            ToolTip.text: (selected ? qsTr("Hide") : qsTr("Show")) + qsTr(" a List of Registered Korvellas.")
            clickedCallback: function() { toolbar.showList(Global.visibleListViewKorvella) }
        }

        ModeButton {
            objectName: "jobListButton"
            source: "/joblistbutton"
            visible: AppSettings.showJobList
            selected: mainWindow.visibleListView === Global.visibleListViewJob
            ToolTip.text: (selected ? qsTr("Hide") : qsTr("Show")) + qsTr(" a List of Jobs.")
            clickedCallback: function() { toolbar.showList(Global.visibleListViewJob) }
            // A job list whose button disappears or reappears is closed with it.
            onVisibleChanged: {
                if (mainWindow.visibleListView === Global.visibleListViewJob)
                    mainWindow.visibleListView = Global.visibleListViewNone
            }
        }
    }
}
