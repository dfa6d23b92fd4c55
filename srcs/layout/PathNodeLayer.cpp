/*
 * Keeps the markers of the path nodes in step with the network while the layer is active. Signals
 * of the network and activation lead to takeNodes() or takeNodesOf(), which pass on to the base
 * class, and makeMarker() gives a new marker the selection, id and live state that hold at that
 * moment. A later change of one of these states walks over the markers that exist, so a state must
 * be applied in both places.
 */
#include "PathNodeLayer.h"

#include "PathNetwork.h"
#include "PathNode.h"
#include "PathNodeMarker.h"

PathNodeLayer::PathNodeLayer(QQuickItem* parent)
    : EntryMarkerLayer(parent)
{
}

PathNetwork* PathNodeLayer::network() const
{
    return m_network;
}

void PathNodeLayer::setNetwork(PathNetwork* network)
{
    // Setting the same network again must not connect a second time, or each signal would be
    // handled twice.
    if (network == m_network)
        return;
    if (m_network)
        disconnect(m_network, nullptr, this, nullptr);
    m_network = network;
    if (m_network) {
        connect(m_network, &PathNetwork::networkChanged, this, &PathNodeLayer::takeNodes);
        connect(m_network, &PathNetwork::pathChanged, this,
                [this](const QVariant& path) { takeNodesOf(path.value<Path*>()); });
    }
    // With a null network entries() is empty.
    takeNodes();
    emit networkChanged();
}

void PathNodeLayer::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    // Changes that came while the layer was inactive were ignored, so activation takes the nodes
    // afresh from the network.
    if (m_active)
        takeNodes();
    else
        removeAllMarkers();
    emit activeChanged();
}

void PathNodeLayer::setLiveLayer(QQuickItem* layer)
{
    if (layer == m_liveLayer)
        return;
    m_liveLayer = layer;
    showLiveAll();
    emit liveLayerChanged();
}

QVariantList PathNodeLayer::liveNodes() const
{
    QVariantList nodes;
    for (const PathNode* node : m_liveNodes)
        nodes << QVariant::fromValue(const_cast<PathNode*>(node));
    return nodes;
}

void PathNodeLayer::setLiveNodes(const QVariantList& nodes)
{
    QSet<const PathNode*> live;
    for (const QVariant& node : nodes) {
        if (auto* pathNode = node.value<PathNode*>())
            live.insert(pathNode);
    }
    // Compared as sets: order, duplicates and values that hold no node make no difference, so (a,
    // b, b) after (b, a) signals nothing.
    if (live == m_liveNodes)
        return;
    m_liveNodes = live;
    showLiveAll();
    emit liveNodesChanged();
}

QObject* PathNodeLayer::selectedNode() const
{
    return m_selectedNode;
}

void PathNodeLayer::setSelectedNode(QObject* node)
{
    // Null or an object of another type clears the selection.
    auto* pathNode = qobject_cast<PathNode*>(node);
    if (pathNode == m_selectedNode)
        return;
    m_selectedNode = pathNode;
    // All markers are told, not just the old and new selected one, since the stacking of a marker
    // depends on the path of the selected node.
    for (EntryMarker* marker : markers())
        static_cast<PathNodeMarker*>(marker)->showSelection(m_selectedNode);
    emit selectedNodeChanged();
}

void PathNodeLayer::setIdsShown(bool shown)
{
    if (shown == m_idsShown)
        return;
    m_idsShown = shown;
    for (EntryMarker* marker : markers())
        static_cast<PathNodeMarker*>(marker)->showId(m_idsShown);
    emit idsShownChanged();
}

PathNodeMarker* PathNodeLayer::markerOfNode(const PathNode* node) const
{
    return static_cast<PathNodeMarker*>(markers().value(node, nullptr));
}

QVector<QObject*> PathNodeLayer::entries() const
{
    QVector<QObject*> nodes;
    if (!m_network)
        return nodes;
    for (const Path* path : m_network->paths()) {
        for (PathNode* node : path->nodeList())
            nodes << node;
    }
    return nodes;
}

EntryMarker* PathNodeLayer::makeMarker(QObject* entry)
{
    auto* node = static_cast<PathNode*>(entry);
    auto* marker = new PathNodeMarker(*this, node);
    marker->showSelection(m_selectedNode);
    marker->showId(m_idsShown);
    showLive(marker);
    return marker;
}

void PathNodeLayer::takeNodes()
{
    if (m_active)
        takeEntries();
}

void PathNodeLayer::takeNodesOf(const Path* path)
{
    if (!m_active || !path)
        return;
    QVector<QObject*> nodes;
    nodes.reserve(path->count());
    for (PathNode* node : path->nodeList())
        nodes << node;
    takeChangedEntries(nodes);
}

void PathNodeLayer::showLive(PathNodeMarker* marker)
{
    // Without a live layer even a live node's marker stays in this layer, which is why
    // setLiveLayer() sorts all markers again.
    const bool live = m_liveLayer && m_liveNodes.contains(marker->pathNode());
    marker->setLive(live);
    marker->setParentItem(live ? m_liveLayer.data() : this);
}

void PathNodeLayer::showLiveAll()
{
    for (EntryMarker* marker : markers())
        showLive(static_cast<PathNodeMarker*>(marker));
}
