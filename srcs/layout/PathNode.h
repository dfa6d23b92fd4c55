#pragma once

#include "PathNodeWatcher.h"

#include <QObject>
#include <QPointF>
#include <QVarLengthArray>

class Path;

/// One node of a path, numbered 1..n within it; the path editor shows and drags it.
class PathNode : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int id READ id NOTIFY idChanged)
    Q_PROPERTY(QPointF position READ position WRITE setPosition NOTIFY positionChanged)
    Q_PROPERTY(bool hasUIElement READ hasUIElement WRITE setHasUIElement NOTIFY hasUIElementChanged)
    Q_PROPERTY(bool hasLineElement READ hasLineElement WRITE setHasLineElement NOTIFY hasLineElementChanged)
    Q_PROPERTY(Path* path READ path CONSTANT)
    Q_PROPERTY(int navAreaId READ navAreaId WRITE setNavAreaId NOTIFY navAreaIdChanged)
public:
    PathNode(Path* path, int id);
    ~PathNode() override;

    int id() const { return m_id; }
    void setId(int id);
    QPointF position() const { return m_position; }
    void setPosition(const QPointF& position);
    bool hasUIElement() const { return m_hasUIElement; }
    void setHasUIElement(bool hasUIElement);
    bool hasLineElement() const { return m_hasLineElement; }
    void setHasLineElement(bool hasLineElement);
    Path* path() const { return m_path; }
    int navAreaId() const { return m_navAreaId; }
    void setNavAreaId(int navAreaId);

    /// Moves the node onto a goal pose or, failing that, onto another path node near it.
    Q_INVOKABLE void snap();

    /// Tells `watcher` of the node's changes until it unwatches, which it must do before it goes.
    void watch(PathNodeWatcher* watcher);
    void unwatch(PathNodeWatcher* watcher);
    void tellWatchers(PathNodeWatcher::Change change);

signals:
    void idChanged();
    void positionChanged(QPointF position);
    void hasUIElementChanged(bool hasUIElement);
    void hasLineElementChanged(bool hasLineElement);
    void navAreaIdChanged();
    void corridorWidthChanged(double corridorWidth);
    void removed();

private:
    Path* const m_path;
    int m_id;
    QPointF m_position;
    bool m_hasUIElement = false;
    bool m_hasLineElement = false;
    int m_navAreaId = -1;
    // Its marker and the lines to and from it.
    QVarLengthArray<PathNodeWatcher*, 3> m_watchers;
};
