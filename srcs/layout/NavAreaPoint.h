/*
 * Declares a polygon vertex that QML can move but not renumber: position and hasUIElement are
 * writable properties, while setId is left to C++.
 */
#pragma once

#include <QObject>
#include <QPointF>
#include <QVariant>

class NavArea;

/// One vertex of a navigation area.
class NavAreaPoint : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QPointF position READ position WRITE setPosition NOTIFY positionChanged)
    Q_PROPERTY(int id READ id NOTIFY idChanged)
    Q_PROPERTY(bool hasUIElement READ hasUIElement WRITE setHasUIElement NOTIFY hasUIElementChanged)
    Q_PROPERTY(QVariant area READ area CONSTANT)
public:
    explicit NavAreaPoint(NavArea* area);
    ~NavAreaPoint() override;

    QPointF position() const { return m_position; }
    void setPosition(const QPointF& position);
    int id() const { return m_id; }
    void setId(int id);
    bool hasUIElement() const { return m_hasUIElement; }
    void setHasUIElement(bool hasUIElement);
    QVariant area() const;

signals:
    void positionChanged();
    void idChanged();
    void hasUIElementChanged(bool hasUIElement);
    void removed();

private:
    // Not the QObject parent, so ownership stays with the area's list, which deletes the vertex.
    // The pointer is fixed for life, which is why the property is CONSTANT.
    NavArea* const m_area;
    QPointF m_position;
    int m_id = 0;
    bool m_hasUIElement = false;
};
