#pragma once

#include "NavAreaPoint.h"
#include "PointGrid.h"

#include <QDomDocument>
#include <QDomElement>
#include <QObject>
#include <QPolygonF>
#include <QVariantList>
#include <QVector>

class PathNode;
struct NavAreaRecord;

/// A navigation area: a polygon on the hall map, drawn and edited in the path-network editor.
class NavArea : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList points READ points NOTIFY pointsChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(bool hasUIElement READ hasUIElement WRITE setHasUIElement NOTIFY hasUIElementChanged)
public:
    NavArea();
    ~NavArea() override;

    QVariantList points() const;
    int count() const { return m_points.size(); }
    bool hasUIElement() const { return m_hasUIElement; }
    void setHasUIElement(bool hasUIElement);
    const QVector<NavAreaPoint*>& pointList() const { return m_points; }
    QPolygonF polygon() const;
    bool contains(const QPointF& point) const;

    Q_INVOKABLE void addPoint(QPointF p);
    Q_INVOKABLE void removePoint(NavAreaPoint* p);

    /// An area made from a document's record.
    static NavArea* fromRecord(const NavAreaRecord& record);
    void save(QDomDocument& document, QDomElement& areas, int index) const;
    /// Gives the nodes inside the area the area's index; `positions` is the grid of the nodes' positions.
    void areaIdToPathNodes(const QList<PathNode*>& nodes, const PointGrid& positions, int index) const;
    /// Whether the vertices stand at the record's points, numbered from 0.
    bool isEqual(const NavAreaRecord& record) const;

signals:
    void pointsChanged();
    void countChanged();
    void hasUIElementChanged(bool hasUIElement);
    void removed();

private:
    QVector<NavAreaPoint*> m_points;
    bool m_hasUIElement = false;
};
