/*
 * Keeps one bar item for each pair of neighbouring nodes in a path network. When the network or a
 * path changes, the nodes that no line ends at are queued in the slicer, which hands them to
 * makeLineTo(), a first slice at once and more from updatePolish(). The end node's hasLineElement
 * flag, set as the item is constructed, prevents a second line to the same node. A line leaves
 * through removeLine() when either of its nodes goes.
 */
#include "PathLineLayer.h"

#include "Path.h"
#include "PathLineItem.h"
#include "PathNetwork.h"
#include "PathNode.h"

PathLineLayer::PathLineLayer(QQuickItem* parent)
    : QQuickItem(parent)
    , m_slicer(*this, [this](QObject* node) { return makeLineTo(static_cast<PathNode*>(node)); })
{
}

PathNetwork* PathLineLayer::network() const
{
    return m_network;
}

void PathLineLayer::setNetwork(PathNetwork* network)
{
    if (network == m_network)
        return;
    if (m_network)
        disconnect(m_network, nullptr, this, nullptr);
    m_network = network;
    if (m_network) {
        connect(m_network, &PathNetwork::networkChanged, this, &PathLineLayer::takeNetwork);
        connect(m_network, &PathNetwork::pathChanged, this,
                [this](const QVariant& path) { takePath(path.value<Path*>()); });
    }
    // Needed for a null network too: it empties the queue of nodes still waiting from the old one.
    takeNetwork();
    emit networkChanged();
}

void PathLineLayer::setCuller(MapViewCuller* culler)
{
    if (culler == m_culler)
        return;
    m_culler = culler;
    emit cullerChanged();
}

void PathLineLayer::setLiveLayer(QQuickItem* layer)
{
    if (layer == m_liveLayer)
        return;
    m_liveLayer = layer;
    for (PathLineItem* line : qAsConst(m_lines))
        showLive(line);
    emit liveLayerChanged();
}

void PathLineLayer::setDraggedNode(QObject* node)
{
    if (node == m_draggedNode)
        return;
    m_draggedNode = node;
    for (PathLineItem* line : qAsConst(m_lines))
        showLive(line);
    emit draggedNodeChanged();
}

void PathLineLayer::setSelectedPath(QObject* path)
{
    if (path == m_selectedPath)
        return;
    m_selectedPath = path;
    for (PathLineItem* line : qAsConst(m_lines))
        line->setOnSelectedPath(line->path() == path);
    emit selectedPathChanged();
}

void PathLineLayer::setCorridorShown(bool shown)
{
    if (shown == m_corridorShown)
        return;
    m_corridorShown = shown;
    // place() reads the corridor setting back from this layer, so the flag has to be set before.
    for (PathLineItem* line : qAsConst(m_lines))
        line->place();
    emit corridorShownChanged();
}

void PathLineLayer::addLine(PathNode* n0, PathNode* n1)
{
    if (!n0 || !n1 || n1->hasLineElement())
        return;
    // The constructor already calls back into cull() and changed(), before the line is in m_lines.
    auto* line = new PathLineItem(n0, n1, *this);
    m_lines.insert(Key(n0, n1), line);
    line->setOnSelectedPath(m_selectedPath && line->path() == m_selectedPath);
    showLive(line);
}

void PathLineLayer::takeNetwork()
{
    QVector<QObject*> ends;
    if (m_network) {
        for (const Path* path : m_network->paths())
            collectEnds(path, ends);
    }
    // Only ever grown: shrinking while thousands of lines go, it would rehash again and again.
    const int needed = m_lines.size() + ends.size();
    if (needed > m_lines.capacity())
        m_lines.reserve(needed);
    // The lines still waiting from the network before are among these.
    m_slicer.replace(ends);
    m_slicer.takeSlice();
}

void PathLineLayer::takePath(const Path* path)
{
    QVector<QObject*> ends;
    collectEnds(path, ends);
    // Appended, as nodes of other paths may still be waiting; should a node be queued twice,
    // makeLineTo() declines it the second time.
    m_slicer.append(ends);
    m_slicer.takeSlice();
}

void PathLineLayer::collectEnds(const Path* path, QVector<QObject*>& ends)
{
    if (!path)
        return;
    for (PathNode* node : path->nodeList()) {
        if (!node->hasLineElement())
            ends << node;
    }
}

void PathLineLayer::updatePolish()
{
    m_slicer.takeSlice();
}

bool PathLineLayer::makeLineTo(PathNode* node)
{
    if (node->hasLineElement())
        return false;
    const QList<PathNode*>& nodes = node->path()->nodeList();
    // A node's id is its place in its path, but for a moment during an edit.
    int index = node->id() - 1;
    // value() gives null for an index out of range, so an outdated id leads to the search. A node
    // with id 4 is looked for at index 3; if another was just inserted before it, indexOf() finds
    // it at 4.
    if (nodes.value(index) != node)
        index = nodes.indexOf(node);
    // The first node (index 0) has no predecessor, and indexOf() gives -1 for a node that is not
    // in the list.
    if (index < 1)
        return false;
    addLine(nodes.at(index - 1), node);
    return true;
}

void PathLineLayer::removeLine(PathLineItem& line)
{
    const auto found = m_lines.find(Key(line.n0(), line.n1()));
    // A second call for the same line ends here, as does one whose pair is now held by another
    // item.
    if (found == m_lines.end() || found.value() != &line)
        return;
    m_lines.erase(found);
    line.stopWatching();
    const bool live = line.live();
    m_retired.retire(&line);
    emit linesChanged(live);
}

void PathLineLayer::cull(PathLineItem* line) const
{
    if (m_culler)
        m_culler->place(line);
}

void PathLineLayer::changed(const PathLineItem& line)
{
    emit linesChanged(line.live());
}

void PathLineLayer::showLive(PathLineItem* line)
{
    // Dragging the third node of a path makes two lines live, the one from the second node and the
    // one to the fourth.
    const bool live = m_draggedNode && m_liveLayer
                      && (line->n0() == m_draggedNode.data() || line->n1() == m_draggedNode.data());
    QQuickItem* const drawing = live ? m_liveLayer.data() : this;
    // The parent counts as well: if the live layer is replaced during a drag, the line stays live
    // but must still move over.
    if (live == line->live() && line->parentItem() == drawing)
        return;
    // Set before the parent, so that a visibility change brought on by the move is reported for
    // the new set.
    line->setLive(live);
    line->setParentItem(drawing);
    // It left the other layer's handles.
    emit linesChanged(!live);
    emit linesChanged(live);
}
