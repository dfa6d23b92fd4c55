#pragma once

#include "EntryMarkerLayer.h"

#include <QPointer>
#include <QSet>
#include <QVariantList>

class Path;
class PathNetwork;
class PathNode;
class PathNodeMarker;

/// The path network's nodes on the map, one PathNodeMarker each, made only while the layer is active (the editor
/// shows them): a network of thousands of nodes costs nothing meanwhile. A marker follows its node and goes with
/// it; while its node is live (dragged, or a neighbour of the dragged one) it is drawn in the live layer.
class PathNodeLayer : public EntryMarkerLayer
{
    Q_OBJECT
    Q_PROPERTY(PathNetwork* network READ network WRITE setNetwork NOTIFY networkChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    /// Where the markers of live nodes are drawn meanwhile.
    Q_PROPERTY(QQuickItem* liveLayer READ liveLayer WRITE setLiveLayer NOTIFY liveLayerChanged)
    Q_PROPERTY(QVariantList liveNodes READ liveNodes WRITE setLiveNodes NOTIFY liveNodesChanged)
    /// The node drawn as selected; the other nodes of its path lie above the rest.
    Q_PROPERTY(QObject* selectedNode READ selectedNode WRITE setSelectedNode NOTIFY selectedNodeChanged)
    Q_PROPERTY(bool idsShown READ idsShown WRITE setIdsShown NOTIFY idsShownChanged)
public:
    explicit PathNodeLayer(QQuickItem* parent = nullptr);

    PathNetwork* network() const;
    void setNetwork(PathNetwork* network);
    bool active() const { return m_active; }
    void setActive(bool active);
    QQuickItem* liveLayer() const { return m_liveLayer; }
    void setLiveLayer(QQuickItem* layer);
    QVariantList liveNodes() const;
    void setLiveNodes(const QVariantList& nodes);
    QObject* selectedNode() const;
    void setSelectedNode(QObject* node);
    bool idsShown() const { return m_idsShown; }
    void setIdsShown(bool shown);

    /// The marker of `node`, if it has one yet.
    PathNodeMarker* markerOfNode(const PathNode* node) const;

signals:
    void networkChanged();
    void activeChanged();
    void liveLayerChanged();
    void liveNodesChanged();
    void selectedNodeChanged();
    void idsShownChanged();
    /// A node's marker was pressed: the node is selected and dragged from now on.
    void dragStarted(PathNode* node);
    /// The press on the dragged node's marker ended, released or not.
    void dragEnded();

protected:
    QVector<QObject*> entries() const override;
    EntryMarker* makeMarker(QObject* entry) override;

private:
    void takeNodes();
    /// Only the nodes of a changed path: a resend changing thousands of paths costs no walk over the network each.
    void takeNodesOf(const Path* path);
    void showLive(PathNodeMarker* marker);
    void showLiveAll();

    QPointer<PathNetwork> m_network;
    bool m_active = false;
    QPointer<QQuickItem> m_liveLayer;
    QSet<const PathNode*> m_liveNodes;
    QPointer<PathNode> m_selectedNode;
    bool m_idsShown = false;
};
