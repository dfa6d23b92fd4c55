#pragma once

#include "FrameSlicer.h"
#include "MapViewCuller.h"
#include "RetiredItems.h"

#include <QHash>
#include <QPair>
#include <QPointer>
#include <QQuickItem>

class Path;
class PathLineItem;
class PathNetwork;
class PathNode;

/// The map layer of the path network's lines: one item per pair of consecutive nodes, keyed by the pair, which
/// follows its nodes and path and goes with either node. The lines of the network's paths are made a slice per
/// frame; a rebroadcast keeps the lines of the pairs that stay. While a node is dragged, its lines move to the live
/// layer.
class PathLineLayer : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(PathNetwork* network READ network WRITE setNetwork NOTIFY networkChanged)
    Q_PROPERTY(MapViewCuller* culler READ culler WRITE setCuller NOTIFY cullerChanged)
    /// Where the lines of the dragged node are drawn meanwhile.
    Q_PROPERTY(QQuickItem* liveLayer READ liveLayer WRITE setLiveLayer NOTIFY liveLayerChanged)
    Q_PROPERTY(QObject* draggedNode READ draggedNode WRITE setDraggedNode NOTIFY draggedNodeChanged)
    /// The path whose lines are drawn as selected.
    Q_PROPERTY(QObject* selectedPath READ selectedPath WRITE setSelectedPath NOTIFY selectedPathChanged)
    /// Whether lines are as wide as their path's corridor.
    Q_PROPERTY(bool corridorShown READ corridorShown WRITE setCorridorShown NOTIFY corridorShownChanged)
public:
    explicit PathLineLayer(QQuickItem* parent = nullptr);

    PathNetwork* network() const;
    void setNetwork(PathNetwork* network);
    MapViewCuller* culler() const { return m_culler; }
    void setCuller(MapViewCuller* culler);
    QQuickItem* liveLayer() const { return m_liveLayer; }
    void setLiveLayer(QQuickItem* layer);
    QObject* draggedNode() const { return m_draggedNode; }
    void setDraggedNode(QObject* node);
    QObject* selectedPath() const { return m_selectedPath; }
    void setSelectedPath(QObject* path);
    bool corridorShown() const { return m_corridorShown; }
    void setCorridorShown(bool shown);

    /// Gives the line from `n0` to `n1` an item, unless a line already ends at `n1`.
    void addLine(PathNode* n0, PathNode* n1);
    /// Takes the line off the map; it is deleted later.
    void removeLine(PathLineItem& line);
    /// Shows or hides the line as the culler finds it in or out of the window.
    void cull(PathLineItem* line) const;
    /// Tells the corridor handles that the line moved, turned, widened, or was shown or hidden.
    void changed(const PathLineItem& line);

signals:
    void networkChanged();
    void cullerChanged();
    void liveLayerChanged();
    void draggedNodeChanged();
    void selectedPathChanged();
    void corridorShownChanged();
    /// The lines drawn live (or at rest) are not all where they were: some came, went, moved, or were shown or
    /// hidden.
    void linesChanged(bool live);

protected:
    void updatePolish() override;

private:
    using Key = QPair<const PathNode*, const PathNode*>;

    void takeNetwork();
    void takePath(const Path* path);
    /// The path's nodes that no line ends at yet.
    static void collectEnds(const Path* path, QVector<QObject*>& ends);
    /// Gives the line from the node's predecessor to the node an item, unless the node has one.
    bool makeLineTo(PathNode* node);
    void showLive(PathLineItem* line);

    QPointer<PathNetwork> m_network;
    QPointer<MapViewCuller> m_culler;
    QPointer<QQuickItem> m_liveLayer;
    QPointer<QObject> m_draggedNode;
    QPointer<QObject> m_selectedPath;
    bool m_corridorShown = false;
    QHash<Key, PathLineItem*> m_lines;
    FrameSlicer m_slicer;
    RetiredItems m_retired;
};
