import QtQuick 2.15

// A part of an item that exists only while it shows: made from `component` in `parentItem` when `shown` turns
// true and destroyed when it turns false. Unlike a Loader it is no item itself, so a hidden part costs the scene
// nothing.
QtObject {
    id: slot

    property bool shown: false
    property Component component: null
    property Item parentItem: null
    // The part while it shows, else null.
    property Item item: null

    function update() {
        if (shown && !item && component && parentItem) {
            item = component.createObject(parentItem)
            if (!item)
                console.log("Error:", component.errorString())
        } else if (!shown && item) {
            // Gone from the scene at once; the object itself goes when the event loop next runs.
            item.visible = false
            item.destroy()
            item = null
        }
    }

    onShownChanged: update()
    onParentItemChanged: update()
    Component.onCompleted: update()
}
