#pragma once

#include "NavArea.h"

#include <QByteArray>
#include <QObject>
#include <QVariantList>
#include <QVector>

class PathNode;

/// All navigation areas of the hall layout, read from the path-network document and written back with it.
class NavAreaContainer : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList areas READ areas NOTIFY areasChanged)
    Q_PROPERTY(NavArea* newArea READ newArea NOTIFY newAreaChanged)
public:
    using NavAreaList = QVector<NavArea*>;

    ~NavAreaContainer() override;

    /// Makes the process-wide instance once.
    static void init();
    static NavAreaContainer* singleton();
    static NavAreaContainer* _impl;

    QVariantList areas() const;
    const NavAreaList& areaList() const { return m_areas; }
    NavArea* newArea() const { return m_newArea; }

    Q_INVOKABLE void createNewArea();
    Q_INVOKABLE void acceptNewArea();
    Q_INVOKABLE void rejectNewArea();
    Q_INVOKABLE void removeArea(NavArea* area);
    Q_INVOKABLE void rejectChanges();
    Q_INVOKABLE void acceptChanges();

    void setAreas(const QByteArray& bytes);
    void save(QDomDocument& document, QDomElement& areas) const;
    void areaIdToPathNodes(const QList<PathNode*>& nodes) const;
    void clear();
    bool isEqual(const NavAreaList& other) const;
    void printAreas(const QString& title, const NavAreaList& list) const;

signals:
    void areasChanged();
    void newAreaChanged();

private:
    NavAreaContainer() = default;

    NavAreaList m_areas;
    NavArea* m_newArea = nullptr;
    QByteArray m_document;
};
