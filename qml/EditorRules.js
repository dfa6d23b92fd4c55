.pragma library
// What the editors work out without their items: the finish button, the reverse selection, the job details
// and the log download status.
.import "Constants.js" as Global
.import "PlainText.js" as PlainText

// The finish button of the path-network editor: its state ("" hides it) and image.
function finishButton(subMode, newPathCount, newAreaPointCount) {
    if (subMode === Global.editPathNetworkAddPathMode && newPathCount >= 1)
        return { state: "createPathNetwork", image: newPathCount > 1 ? "/acceptbutton" : "/cancelbutton" }
    if (subMode === Global.editPathNetworkCreateNavAreaMode && newAreaPointCount >= 1)
        return { state: "createNavArea", image: newAreaPointCount > 2 ? "/acceptbutton" : "/cancelbutton" }
    return { state: "", image: "" }
}

// The index that the node at `index` has once its path of `count` nodes is reversed; 0 when outside the path.
function reversedIndex(index, count) {
    var reversed = count - 1 - index
    return reversed >= 0 && reversed < count ? reversed : 0
}

// One line per key that has a value: "key: value", joined by line breaks. Peer texts, escaped for rich text.
function jobDetailText(keys, values) {
    var lines = []
    var n = Math.min(keys.length, values.length)
    for (var i = 0; i < n; ++i)
        lines.push(PlainText.escaped(keys[i]) + ": " + PlainText.escaped(values[i]))
    return lines.join("<br>")
}

// What a download status record shows: the progress text, the saved file's path ("" while none) and the bar's
// fraction. `previousText` stays when the record says nothing new.
function logDownloadStatus(status, previousText, downloadedText) {
    var progress = status.DOWNLOADPROGRESS !== undefined ? Number(status.DOWNLOADPROGRESS) : 0
    if (status.ERROR !== undefined)
        return { text: String(status.ERROR), path: "", progress: progress }
    if (status.FILENAME !== undefined)
        return { text: downloadedText, path: String(status.FILENAME), progress: progress }
    if (status.STATUS === "compressing")
        return { text: status.LASTADDED !== undefined ? String(status.LASTADDED) : previousText, path: "",
                 progress: progress }
    return { text: Math.round(100 * progress) + "%", path: "", progress: progress }
}
