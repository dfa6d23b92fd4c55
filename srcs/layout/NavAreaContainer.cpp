#include "NavAreaContainer.h"

#include "PathNetwork.h"
#include "PathNode.h"

#include <QDebug>
#include <QLoggingCategory>

NavAreaContainer* NavAreaContainer::_impl = nullptr;

namespace {

// Metres: a few path ends to a cell in a real hall.
constexpr double nodeGridCellSide = 1.0;

} // namespace

NavAreaContainer::~NavAreaContainer()
{
    delete m_newArea;
    qDeleteAll(m_areas);
    if (_impl == this)
        _impl = nullptr;
}

void NavAreaContainer::init()
{
    if (!_impl)
        _impl = new NavAreaContainer;
}

NavAreaContainer* NavAreaContainer::singleton()
{
    return _impl;
}

QVariantList NavAreaContainer::areas() const
{
    QVariantList list;
    for (NavArea* area : m_areas)
        list << QVariant::fromValue(area);
    return list;
}

void NavAreaContainer::createNewArea()
{
    rejectNewArea();
    m_newArea = new NavArea;
    emit newAreaChanged();
}

void NavAreaContainer::rejectNewArea()
{
    delete m_newArea;
    m_newArea = nullptr;
    emit newAreaChanged();
}

void NavAreaContainer::acceptNewArea()
{
    if (!m_newArea)
        return;
    m_areas << m_newArea;
    m_newArea = nullptr;
    emit newAreaChanged();
    emit areasChanged();
}

void NavAreaContainer::removeArea(NavArea* area)
{
    if (!m_areas.removeOne(area))
        return;
    delete area;
    emit areasChanged();
}

void NavAreaContainer::clear()
{
    rejectNewArea();
    const NavAreaList areas = m_areas;
    m_areas.clear();
    qDeleteAll(areas);
    m_document.clear();
    emit areasChanged();
}

bool NavAreaContainer::isEqual(const NavAreaList& other) const
{
    if (other.size() != m_areas.size())
        return false;
    for (int i = 0; i < other.size(); ++i) {
        if (*m_areas.at(i) != *other.at(i))
            return false;
    }
    return true;
}

void NavAreaContainer::printAreas(const QString& title, const NavAreaList& list) const
{
    if (!QLoggingCategory::defaultCategory()->isDebugEnabled())
        return;
    qDebug().noquote() << title;
    for (const NavArea* area : list)
        area->print();
}

void NavAreaContainer::areaIdToPathNodes(const QList<PathNode*>& nodes) const
{
    QVector<QPointF> positions;
    positions.reserve(nodes.size());
    for (const PathNode* node : nodes)
        positions << node->position();
    const PointGrid grid(positions, nodeGridCellSide);
    for (int i = 0; i < m_areas.size(); ++i)
        m_areas.at(i)->areaIdToPathNodes(nodes, grid, i);
}

void NavAreaContainer::save(QDomDocument& document, QDomElement& areas) const
{
    for (int i = 0; i < m_areas.size(); ++i)
        m_areas.at(i)->save(document, areas, i);
}

void NavAreaContainer::setAreas(const QByteArray& bytes)
{
    if (bytes == m_document) {
        qDebug() << "Received identical NavAreaData";
        return;
    }
    QDomDocument document;
    if (!PathNetwork::parseDocument(bytes, document)) {
        // The live areas and the last good document stay, as for the paths of the same document.
        qDebug() << "NavAreaContainer::setAreas invalid XML data";
        return;
    }
    NavAreaList parsed;
    const QDomNodeList elements = document.elementsByTagName(QStringLiteral("area"));
    const int total = elements.count();
    int vertices = 0;
    for (int i = 0; i < total; ++i) {
        const QDomElement element = elements.item(i).toElement();
        // Counted before the objects are made, so that no document makes more of them than the limit.
        int pointCount = 0;
        for (QDomElement point = element.firstChildElement(QStringLiteral("point")); !point.isNull();
             point = point.nextSiblingElement(QStringLiteral("point")))
            ++pointCount;
        if (parsed.size() >= PathNetwork::maxDocumentNodes || vertices + pointCount > PathNetwork::maxDocumentNodes) {
            qDebug() << "NavAreaContainer::setAreas more than" << PathNetwork::maxDocumentNodes
                     << "areas or vertices, dropped" << total - i << "areas";
            break;
        }
        NavArea* area = NavArea::load(element);
        if (!area)
            continue;
        vertices += pointCount;
        parsed << area;
    }
    printAreas(QStringLiteral("new areas"), parsed);
    if (isEqual(parsed)) {
        qDebug() << "NavAreaContainer::setAreas new areas is identical to old areas";
        qDeleteAll(parsed);
    } else {
        clear();
        m_areas = parsed;
        emit areasChanged();
    }
    m_document = bytes;
}

void NavAreaContainer::rejectChanges()
{
    const QByteArray copy = m_document;
    clear();
    setAreas(copy);
}

void NavAreaContainer::acceptChanges()
{
    // The areas travel inside the path-network document that the path network's accept sends.
}
