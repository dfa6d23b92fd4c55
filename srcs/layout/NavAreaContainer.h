#pragma once

#include "NavArea.h"
#include "PathNetworkDocument.h"

#include <QByteArray>
#include <QObject>
#include <QVariantList>
#include <QVector>

#include <memory>

class PathNetworkLoader;
class PathNode;

/// All navigation areas of the hall layout, read from the path-network document and written back with it. The
/// document is read once for the areas and the paths; only the newest one that came is applied.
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

    /// Takes a broadcast: applied at once when it is small, else once it is read, unless a newer one came meanwhile.
    void setAreas(const QByteArray& bytes);
    void save(QDomDocument& document, QDomElement& areas) const;
    void areaIdToPathNodes(const QList<PathNode*>& nodes) const;
    void clear();

signals:
    void areasChanged();
    void newAreaChanged();

private:
    NavAreaContainer();
    void documentRead(const QByteArray& bytes, const std::shared_ptr<const PathNetworkDocument>& document);
    /// Makes the areas the ones the document describes; the bytes become the last document.
    void apply(const QByteArray& bytes, std::shared_ptr<const PathNetworkDocument> document);
    bool isEqual(const QVector<NavAreaRecord>& parsed) const;
    /// The areas become the records' ones; a live area whose vertices a record repeats stays, with its items.
    void replaceAreas(const QVector<NavAreaRecord>& records);

    NavAreaList m_areas;
    NavArea* m_newArea = nullptr;
    QByteArray m_document;
    /// The records of m_document, which a reject goes back to.
    std::shared_ptr<const PathNetworkDocument> m_records;
    std::shared_ptr<PathNetworkLoader> m_loader;
    /// The newest broadcast while it is being read.
    QByteArray m_waiting;
};
