/*
 * Turns broadcast bytes into live area objects and keeps the last applied document to go back to.
 * setAreas notes the bytes as awaited and hands them to the shared loader; documentRead lets
 * through only the awaited answer, and apply then compares the records with the live areas and
 * replaces them where they differ. The area being drawn is held apart from the list until it is
 * accepted. An area's place in the list is its index, both in the saved document and on the path
 * nodes.
 */
#include "NavAreaContainer.h"

#include "PathNetworkLoader.h"
#include "PathNode.h"

#include <QDebug>
#include <QMultiHash>

NavAreaContainer* NavAreaContainer::_impl = nullptr;

namespace {

// Metres: a few path ends to a cell in a real hall.
constexpr double nodeGridCellSide = 1.0;

// Chains x and y of each point into the seed, so the order of the vertices matters. Equal hashes
// only pick candidates; isEqual decides.
uint hashOfPoints(const QVector<QPointF>& points)
{
    uint seed = 0;
    for (const QPointF& point : points)
        seed = qHash(point.y(), qHash(point.x(), seed));
    return seed;
}

/// Takes out of `areas` (keyed by hashOfPoints) one whose vertices are the record's, if there is one.
NavArea* takeEqual(QMultiHash<uint, NavArea*>& areas, const NavAreaRecord& record)
{
    const uint key = hashOfPoints(record.points);
    for (auto it = areas.find(key); it != areas.end() && it.key() == key; ++it) {
        NavArea* area = it.value();
        if (area->isEqual(record)) {
            // Taking the area out means that two records with the same vertices cannot both get
            // the same object, and that what stays in the hash is what no record wanted.
            areas.erase(it);
            return area;
        }
    }
    return nullptr;
}

} // namespace

NavAreaContainer::NavAreaContainer()
    : m_loader(PathNetworkLoader::shared())
{
    connect(m_loader.get(), &PathNetworkLoader::documentRead, this, &NavAreaContainer::documentRead);
}

NavAreaContainer::~NavAreaContainer()
{
    // The area being drawn is not in m_areas, so it needs its own delete.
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
    // An unfinished area is deleted first, as m_newArea is its sole owner here.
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
    // Cleared before the signals, so that a listener does not find the same area both in the list
    // and as the new one.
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
    // The member list is emptied before the areas are deleted, so that what hears their removed()
    // signal does not read dead pointers from it.
    const NavAreaList areas = m_areas;
    m_areas.clear();
    qDeleteAll(areas);
    m_document.clear();
    m_records.reset();
    emit areasChanged();
}

bool NavAreaContainer::isEqual(const QVector<NavAreaRecord>& parsed) const
{
    if (parsed.size() != m_areas.size())
        return false;
    // Order counts: the same areas in another order are not equal, since their indices would
    // differ.
    for (int i = 0; i < parsed.size(); ++i) {
        if (!m_areas.at(i)->isEqual(parsed.at(i)))
            return false;
    }
    return true;
}

void NavAreaContainer::areaIdToPathNodes(const QList<PathNode*>& nodes) const
{
    QVector<QPointF> positions;
    // Filled in the order of `nodes`, which lets the areas use the grid's indices on that list.
    // Nodes outside the areas are not touched, so old indices have to be cleared beforehand. Where
    // areas overlap, the one later in the list sets its index last.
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
        // Newer than a document still being read, which must not follow it.
        m_waiting.clear();
        return;
    }
    // Set before the read, because the loader may answer within the call and documentRead compares
    // its bytes with these.
    m_waiting = bytes;
    m_loader->read(bytes);
}

void NavAreaContainer::documentRead(const QByteArray& bytes,
                                    const std::shared_ptr<const PathNetworkDocument>& document)
{
    // The loader is shared, so answers to other requests arrive here as well, and so do those
    // overtaken by a newer broadcast. If A is being read when B comes, the answer for A no longer
    // matches and is dropped.
    if (m_waiting.isEmpty() || bytes != m_waiting)
        return;
    m_waiting.clear();
    if (!document) {
        // The live areas and the last good document stay, as for the paths of the same document.
        qDebug() << "NavAreaContainer::setAreas invalid XML data";
        return;
    }
    apply(bytes, document);
}

void NavAreaContainer::apply(const QByteArray& bytes, std::shared_ptr<const PathNetworkDocument> document)
{
    // When nothing differs the live objects stay and no signal is sent, and an area being drawn
    // survives too. Replacing the areas discards it.
    if (isEqual(document->areas)) {
        qDebug() << "NavAreaContainer::setAreas new areas is identical to old areas";
    } else {
        replaceAreas(document->areas);
    }
    // Remembered even if the areas were equal, as the same content can come in different bytes and
    // setAreas compares bytes.
    m_document = bytes;
    m_records = std::move(document);
}

void NavAreaContainer::replaceAreas(const QVector<NavAreaRecord>& records)
{
    rejectNewArea();
    QMultiHash<uint, NavArea*> unused;
    unused.reserve(m_areas.size());
    for (NavArea* area : qAsConst(m_areas))
        unused.insert(hashOfPoints(area->polygon()), area);
    NavAreaList areas;
    areas.reserve(records.size());
    for (const NavAreaRecord& record : records) {
        NavArea* kept = takeEqual(unused, record);
        // The new list follows the records' order, whichever objects are reused. With live areas A
        // and B and records B and C, the result is the old B and a new C, and A is left over for
        // deletion.
        areas << (kept ? kept : NavArea::fromRecord(record));
    }
    m_areas = areas;
    // Gone only now, so that their items go with a list that no longer holds them.
    qDeleteAll(unused);
    emit areasChanged();
}

void NavAreaContainer::rejectChanges()
{
    // Both are copied first because clear() empties the members. The areas are then all made anew
    // from the records, and without an applied document the list simply stays empty.
    const QByteArray document = m_document;
    const std::shared_ptr<const PathNetworkDocument> records = m_records;
    clear();
    if (records)
        apply(document, records);
}

void NavAreaContainer::acceptChanges()
{
    // The areas travel inside the path-network document that the path network's accept sends.
}
