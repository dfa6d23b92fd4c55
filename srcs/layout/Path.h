#pragma once

#include "PathNode.h"

#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QVariant>
#include <QVector>

struct PathRecord;

/// An ordered chain of path nodes with a travel rule and a corridor width; one path of the path network.
class Path : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int id READ id CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(PathType pathType READ pathType WRITE setPathType NOTIFY pathTypeChanged)
    Q_PROPERTY(double corridorWidth READ corridorWidth WRITE setCorridorWidth NOTIFY corridorWidthChanged)
public:
    enum PathType { PathType_OneWay = 0, PathType_TwoWay = 1, PathType_OneWayExpress = 2 };
    Q_ENUM(PathType)

    static constexpr double defaultCorridorWidth = 1.0;
    /// The width a new path takes when set to `width`: the default for one that setCorridorWidth refuses.
    static double acceptedCorridorWidth(double width);

    /// Created as a child of the path network.
    explicit Path(int id);
    /// A path of its own, such as one just read from a document; the network adopts it when it is filed.
    Path(int id, QObject* parent);
    ~Path() override;

    int id() const { return m_id; }
    int count() const { return m_nodes.size(); }
    PathType pathType() const { return m_pathType; }
    void setPathType(PathType pathType);
    double corridorWidth() const { return m_corridorWidth; }
    void setCorridorWidth(double corridorWidth);
    const QList<PathNode*>& nodeList() const { return m_nodes; }

    Q_INVOKABLE QList<QObject*> nodes() const;
    Q_INVOKABLE PathNode* addNode(double x, double y);
    Q_INVOKABLE void removeNode(PathNode* node);
    Q_INVOKABLE PathNode* insertNode(PathNode* node);
    Q_INVOKABLE int indexOf(PathNode* node) const;
    Q_INVOKABLE void reverse();
    Q_INVOKABLE bool isSplitAllowedAt(PathNode* node) const;
    Q_INVOKABLE PathNode* find(int nodeId) const;

    void addNodes(const QList<QPointF>& points);
    void prependNodes(const QList<QPointF>& points);
    void removeNodes(const QList<PathNode*>& nodes);
    void clear();
    void clearAreaIds();
    /// Whether the nodes stand at `positions`, numbered from 1.
    bool isNodesEqual(const QVector<QPointF>& positions) const;
    /// Takes the type, width and node positions of `source`, keeping the node objects that both have, so that
    /// what shows them stays; surplus nodes are removed from the end, missing ones appended.
    void update(const PathRecord& source);

    /// The `path` element of this path, written under the given id.
    QDomElement save(QDomDocument& document, int id) const;
    /// A path of its own made from a document's record.
    static Path* fromRecord(const PathRecord& record);

signals:
    void pathChanged(QVariant path);
    void countChanged(int count);
    void pathTypeChanged();
    void corridorWidthChanged(double corridorWidth);
    void nodesChanged();

private:
    void emitNodesChanged();
    /// After nodes were taken out: hands a path that is too short to the network, else renumbers.
    void afterRemoval();
    void renumber();
    QList<QPointF> positions() const;

    const int m_id;
    PathType m_pathType = PathType_OneWay;
    double m_corridorWidth = defaultCorridorWidth;
    QList<PathNode*> m_nodes;
};
