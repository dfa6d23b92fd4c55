import QtQuick 2.15
import QtQuick.Controls 2.15 as Toolkit
import "../Constants.js" as Global

// A tool tip that shows its text as written, never as markup: for tool tips that hold a peer's strings.
Toolkit.ToolTip {
    id: tip
    delay: Global.toolTipDelay
    timeout: Global.toolTipTimeout

    contentItem: Text {
        text: tip.text
        textFormat: Text.PlainText
        font: tip.font
        color: tip.palette.toolTipText
        wrapMode: Text.Wrap
    }
}
