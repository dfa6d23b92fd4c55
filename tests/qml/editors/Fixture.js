.pragma library
// Looks items up by object name in a window's item tree.

function find(item, name) {
    if (!item)
        return null
    if (item.objectName === name)
        return item
    var children = item.children
    for (var i = 0; i < children.length; ++i) {
        var found = find(children[i], name)
        if (found)
            return found
    }
    return null
}

function findAll(item, name, result) {
    result = result || []
    if (!item)
        return result
    if (item.objectName === name)
        result.push(item)
    var children = item.children
    for (var i = 0; i < children.length; ++i)
        findAll(children[i], name, result)
    return result
}

// The path network as text: per path in network order its type and node positions, "type:x,y x,y | ...".
function describeNetwork(network) {
    var paths = []
    for (var i = 0; i < network.length; ++i) {
        var nodes = network[i].nodes()
        var points = []
        for (var j = 0; j < nodes.length; ++j)
            points.push(nodes[j].position.x + "," + nodes[j].position.y)
        paths.push(network[i].pathType + ":" + points.join(" "))
    }
    return paths.join(" | ")
}

// A path-network document with the given paths, each { type: direction attribute, points: [[x, y], ...] }.
function networkDocument(paths) {
    var text = "<root><paths>"
    for (var i = 0; i < paths.length; ++i) {
        text += '<path id="' + (i + 1) + '" direction="' + paths[i].direction + '" width="1"><nodes>'
        for (var j = 0; j < paths[i].points.length; ++j)
            text += '<node id="' + (j + 1) + '"><x>' + paths[i].points[j][0] + "</x><y>" + paths[i].points[j][1]
                    + "</y></node>"
        text += "</nodes></path>"
    }
    return text + "</paths><areas/></root>"
}
