import QtQuick 2.15

// Makes the map's items a slice at a time: what does not fit into the slice of this turn of the event loop waits
// for the next turns, with frames drawn in between, so that a document of thousands of entries never blocks the
// window. Small documents are made at once. Work is queued as lists of model objects; an object deleted while it
// waits gets no item.
Item {
    id: queue

    // Milliseconds of one turn of the event loop spent making items: as long as the window took for everything
    // else since the last slice (its frames grow with the scene), within these bounds; the longest keeps one slice
    // and one slow frame of a full scene together well under what an operator takes for a pause. And the objects
    // taken in any case, so that the items of a small document are there as soon as its model is, however slow the
    // machine.
    readonly property int sliceMs: 8
    readonly property int longestSliceMs: 40
    readonly property int sliceObjects: 32
    readonly property bool busy: turns.running
    // Items of removed entries leave the scene at once and are destroyed this many a turn: a document that removes
    // thousands of entries would otherwise delete all their items in one turn.
    readonly property int disposalsPerTurn: 250
    property var disposals: []

    property var entries: []
    property int next: 0
    // The waiting list of each kind: a newer list of the kind replaces it, since it holds every object there is.
    property var latest: ({})
    property double sliceEnd: 0
    property int sliceTaken: 0
    // An object's make may queue more; that waits for the loop that is running, instead of a nested one.
    property bool draining: false

    // Calls make(object, index, list) for each object of the list in this slice or a later one. A `kind` names
    // lists that hold every object of their kind: the one waiting of that kind is then dropped.
    function addList(kind, list, make) {
        var entry = { list: list, index: 0, make: make, dropped: false }
        if (kind) {
            if (latest[kind])
                latest[kind].dropped = true
            latest[kind] = entry
        }
        entries.push(entry)
        startTurns()
        drain()
    }

    // Takes the item of a removed entry out of the scene now and destroys it in one of the next turns.
    function dispose(item) {
        item.parent = null
        disposals.push(item)
        startTurns()
    }

    function startTurns() {
        if (turns.running)
            return
        sliceEnd = Date.now() + sliceMs
        sliceTaken = 0
        turns.start()
    }

    function destroySome() {
        var doomed = disposals.splice(0, disposalsPerTurn)
        for (var i = 0; i < doomed.length; ++i) {
            if (alive(doomed[i]))
                doomed[i].destroy()
        }
    }

    // A deleted QObject keeps its JavaScript wrapper, whose properties then read as undefined.
    function alive(object) {
        return object.objectName !== undefined
    }

    function openSlice() {
        var now = Date.now()
        sliceEnd = now + Math.min(longestSliceMs, Math.max(sliceMs, now - sliceEnd))
        sliceTaken = 0
    }

    function drain() {
        if (draining)
            return
        draining = true
        try {
            while (next < entries.length && (sliceTaken < sliceObjects || Date.now() < sliceEnd)) {
                var entry = entries[next]
                if (entry.dropped || entry.index >= entry.list.length) {
                    entries[next++] = undefined
                    continue
                }
                var index = entry.index++
                ++sliceTaken
                if (alive(entry.list[index]))
                    entry.make(entry.list[index], index, entry.list)
            }
        } finally {
            draining = false
        }
    }

    // Every turn of the event loop, near enough: a Timer of no interval never fires.
    Timer {
        id: turns
        interval: 1
        repeat: true
        onTriggered: {
            queue.destroySome()
            queue.openSlice()
            queue.drain()
            if (queue.next < queue.entries.length || queue.disposals.length > 0) {
                // A queue that never runs dry (a flood of documents) lets go of the lists it is done with.
                if (queue.next > queue.entries.length / 2) {
                    queue.entries = queue.entries.slice(queue.next)
                    queue.next = 0
                }
                return
            }
            stop()
            queue.entries = []
            queue.next = 0
            queue.latest = {}
        }
    }
}
