/*
 * Keeps the live paths in a map by id, which the operator edits, documents replace and save()
 * writes out. A document goes from setNetwork through the loader to documentRead and on to apply,
 * which leaves the map alone when both are equal and else calls replaceBy. The path being drawn is
 * an ordinary entry of the same map, marked by m_newPathId. The last applied bytes and their
 * records stay as the source of a reject; an accept does not change them.
 */
#include "PathNetwork.h"

#include "DebugLines.h"
#include "FreedMemory.h"
#include "NavAreaContainer.h"
#include "MyPlant4.h"
#include "PathNetworkLoader.h"
#include "Utils.h"

#include <QDebug>

PathNetwork* PathNetwork::_impl = nullptr;
const int PathNetwork::maxDocumentNodes = 20000;
const int PathNetwork::maxDocumentDepth = 16;

PathNetwork::PathNetwork(QObject* parent)
    : QObject(parent)
    , m_loader(PathNetworkLoader::shared())
{
    if (!_impl)
        _impl = this;
    connect(m_loader.get(), &PathNetworkLoader::documentRead, this, &PathNetwork::documentRead);
}

PathNetwork::~PathNetwork()
{
    qDebug() << "PathNetwork::~PathNetwork()";
    // The map is emptied before the paths are deleted, because dying nodes emit removed() and call
    // their watchers: whoever then looks into the network finds no half-deleted path.
    const QMap<int, Path*> paths = m_paths;
    m_paths.clear();
    qDeleteAll(paths);
    if (_impl == this)
        _impl = nullptr;
}

QVariantList PathNetwork::network() const
{
    QVariantList list;
    for (Path* path : m_paths)
        list << QVariant::fromValue(path);
    return list;
}

int PathNetwork::uniquePathId() const
{
    // The lowest free id from 1 up: with 1, 2 and 4 taken it gives 3, so ids of removed paths are
    // used again.
    int id = 1;
    while (m_paths.contains(id))
        ++id;
    return id;
}

void PathNetwork::addPath(Path* path)
{
    // The network owns its paths, so an older path of the same id is deleted here; pointers to it
    // must not be kept across this call.
    if (Path* older = m_paths.take(path->id())) {
        qDebug() << "Path with id " << path->id() << " already exists";
        delete older;
    }
    m_paths.insert(path->id(), path);
    if (path->parent() != this)
        path->setParent(this);
    connect(path, &Path::pathChanged, this, &PathNetwork::pathChanged);
}

void PathNetwork::removePath(int id)
{
    // The path leaves the map at once, which frees its id, but its object lives until the event
    // loop runs again, so a caller still working with one of its nodes can finish. An unknown id,
    // -1 included, does nothing.
    Path* path = m_paths.take(id);
    if (path)
        path->deleteLater();
}

Path* PathNetwork::newPath() const
{
    return m_newPathId == -1 ? nullptr : m_paths.value(m_newPathId, nullptr);
}

void PathNetwork::addNode(double x, double y)
{
    qDebug() << "PathNetwork::addNode" << x << y;
    Path* path = newPath();
    if (!path) {
        m_newPathId = uniquePathId();
        path = new Path(m_newPathId);
        addPath(path);
        emit newPathChanged();
    }
    // The path is in the map by now, so snap() also finds nodes of this same path, and the new
    // node itself, which it skips.
    path->addNode(x, y)->snap();
    emit networkChanged();
}

int PathNetwork::newPathCount() const
{
    const Path* path = newPath();
    return path ? path->count() : 0;
}

void PathNetwork::acceptNewPath()
{
    qDebug() << "PathNetwork::acceptNewPath";
    const Path* path = newPath();
    // A path needs two nodes to stay. Keeping it only means forgetting its id as the new one; with
    // one node or none it is removed.
    if (path && path->count() > 1) {
        m_newPathId = -1;
        emit newPathChanged();
        return;
    }
    rejectNewPath();
    emit newPathChanged();
}

void PathNetwork::rejectNewPath()
{
    qDebug() << "PathNetwork::rejectNewPath";
    removePath(m_newPathId);
    m_newPathId = -1;
    emit newPathChanged();
}

QList<QObject*> PathNetwork::findPathNodesAt(QPointF p) const
{
    QList<QObject*> found;
    for (const Path* path : m_paths) {
        for (PathNode* node : path->nodeList()) {
            // Gives all nodes in range by path id and then node order, not by distance, and
            // includes a node that itself stands at the point.
            if (Utils::distance(node->position(), p) < Utils::pathNodeSearchRadius)
                found << node;
        }
    }
    return found;
}

QList<QObject*> PathNetwork::pathEndNodesAtPosition(QPointF p) const
{
    QList<QObject*> found;
    for (const Path* path : m_paths) {
        if (path->nodeList().isEmpty())
            continue;
        PathNode* first = path->nodeList().first();
        PathNode* last = path->nodeList().last();
        // A path gives at most one node: when both its ends are near the point, as in a closed
        // loop, only the first is found.
        if (Utils::distance(first->position(), p) < Utils::minNodeDistance)
            found << first;
        else if (Utils::distance(last->position(), p) < Utils::minNodeDistance)
            found << last;
    }
    return found;
}

bool PathNetwork::splitPathAtNode(PathNode* node)
{
    qDebug() << "PathNetwork::splitPathAtNode";
    if (!node || !node->path()->isSplitAllowedAt(node))
        return false;
    Path* path = node->path();
    // Both halves keep a node at the split. For nodes A B C D E split at C, k is 2: the new path
    // gets A B C, A and B leave the old one, and C D E remain. Positions are copied first, since
    // the removal takes the nodes away.
    const int k = path->indexOf(node);
    QList<QPointF> points;
    QList<PathNode*> before;
    for (int i = 0; i <= k; ++i) {
        points << path->nodeList().at(i)->position();
        if (i < k)
            before << path->nodeList().at(i);
    }
    path->removeNodes(before);
    auto* part = new Path(uniquePathId());
    for (const QPointF& point : qAsConst(points))
        part->addNode(point.x(), point.y());
    addPath(part);
    emit networkChanged();
    return true;
}

bool PathNetwork::joinPathesAtNode(PathNode* node)
{
    qDebug() << "PathNetwork::joinPathesAtNode";
    if (!node)
        return false;
    QList<QObject*> candidates = pathEndNodesAtPosition(node->position());
    // Exactly one other end must be left. With none there is nothing to join, and with two or more
    // the choice would be ambiguous.
    candidates.removeAll(node);
    if (candidates.size() != 1)
        return false;
    auto* candidate = static_cast<PathNode*>(candidates.first());
    Path* path = node->path();
    Path* other = candidate->path();
    // Happens when the last node of a closed path is given: the search finds that path's first
    // node, and a path cannot be joined to itself.
    if (other == path)
        return false;
    const QList<PathNode*>& ownNodes = path->nodeList();
    const bool atFirst = ownNodes.first() == node;
    if (!atFirst && ownNodes.last() != node) {
        qDebug() << "Error joinPathesAtNode addNode";
        return false;
    }
    // The other path's nodes, running away from the joint; its node at the joint goes with it.
    QList<QPointF> points;
    const QList<PathNode*>& otherNodes = other->nodeList();
    // For other nodes A B C, a joint at A collects B, C; a joint at C starts at index 1 and
    // collects B, A. A path of one node collects nothing.
    if (otherNodes.first() == candidate) {
        for (int i = 1; i < otherNodes.size(); ++i)
            points << otherNodes.at(i)->position();
    } else {
        for (int i = otherNodes.size() - 2; i >= 0; --i)
            points << otherNodes.at(i)->position();
    }
    // Only positions were taken over, so the other path can go; the nodes joined on are new
    // objects, while those of this path stay.
    removePath(other->id());
    if (atFirst)
        path->prependNodes(points);
    else
        path->addNodes(points);
    return true;
}

bool PathNetwork::isEqual(const Records& parsed) const
{
    // Equal sizes let both iterators run in step without a second end check. Both maps are sorted
    // by id, so the first differing key, such as 3 against 4, already shows a difference.
    if (parsed.size() != m_paths.size())
        return false;
    auto theirs = parsed.cbegin();
    for (auto mine = m_paths.cbegin(); mine != m_paths.cend(); ++mine, ++theirs) {
        const Path* live = mine.value();
        const PathRecord* record = theirs.value();
        if (mine.key() != theirs.key() || live->corridorWidth() != record->corridorWidth
            || live->pathType() != record->pathType || !live->isNodesEqual(record->nodes))
            return false;
    }
    return true;
}

void PathNetwork::clear()
{
    const QMap<int, Path*> paths = m_paths;
    m_paths.clear();
    qDeleteAll(paths);
    // Forgetting the bytes as well lets the same document fill the network again; otherwise
    // setNetwork would take it for identical and return.
    m_document.clear();
    m_records.reset();
    m_newPathId = -1;
    emit newPathChanged();
    emit networkChanged();
}

void PathNetwork::setNetwork(const QByteArray& bytes)
{
    qCDebug(debugLines) << "PathNetwork::setNetwork" << bytes;
    // Compared with the last applied document, not with the live paths, so repeating it leaves
    // unsaved edits in place.
    if (bytes == m_document) {
        qDebug() << "PathNetwork::setNetwork: Received identical pathnetwork data";
        // Newer than a document still being read, which must not follow it.
        m_waiting.clear();
        return;
    }
    // Must be set before the read: a small or already read document comes back to documentRead
    // inside that call.
    m_waiting = bytes;
    m_loader->read(bytes);
}

void PathNetwork::documentRead(const QByteArray& bytes, const std::shared_ptr<const PathNetworkDocument>& document)
{
    // The loader is shared, so documents asked for by others, or overtaken by a newer broadcast,
    // arrive here too. Only the awaited bytes pass.
    if (m_waiting.isEmpty() || bytes != m_waiting)
        return;
    m_waiting.clear();
    if (!document) {
        // The live network and the last good document stay: an unreadable broadcast must not cost the
        // operator's edits nor the source of a later reject.
        qDebug() << "PathNetwork::setNetwork invalid XML data";
        return;
    }
    apply(bytes, document);
}

void PathNetwork::apply(const QByteArray& bytes, std::shared_ptr<const PathNetworkDocument> document)
{
    // A later path replaces an earlier one of its id.
    Records parsed;
    // The map points into the document's own records, so the document must stay alive and
    // unchanged until replaceBy is done; the shared pointer taken by value sees to that.
    for (const PathRecord& record : document->paths)
        parsed.insert(record.id, &record);
    if (isEqual(parsed)) {
        qDebug() << "PathNetwork::setNetwork new network is identical to old network";
    } else if (replaceBy(parsed)) {
        qDebug() << "network changed";
        emit networkChanged();
    }
    m_document = bytes;
    m_records = std::move(document);
    // The document before, read on the loader's thread, and the paths and nodes that went leave free pages that the
    // allocator would keep: each large rebroadcast would leave the console megabytes larger.
    FreedMemory::returnSoon();
}

bool PathNetwork::replaceBy(const Records& parsed)
{
    // From here a path being drawn counts like any other: it is deleted unless the document has
    // its id.
    m_newPathId = -1;
    emit newPathChanged();
    bool cameOrWent = false;
    // With live ids 1, 2, 5 and parsed ids 2, 3, this loop deletes 1 and 5; the next updates 2 and
    // makes 3. erase() gives the following entry, so the iterator only advances by hand for paths
    // that stay.
    for (auto live = m_paths.begin(); live != m_paths.end();) {
        if (parsed.contains(live.key())) {
            ++live;
            continue;
        }
        delete live.value();
        live = m_paths.erase(live);
        cameOrWent = true;
    }
    for (const PathRecord* record : parsed) {
        if (Path* live = m_paths.value(record->id, nullptr)) {
            live->update(*record);
        } else {
            addPath(Path::fromRecord(*record));
            cameOrWent = true;
        }
    }
    return cameOrWent;
}

void PathNetwork::rejectChanges()
{
    qDebug() << "PathNetwork::rejectChanges";
    // Comes first so that the unfinished path is out of the map before the comparison with the
    // document.
    rejectNewPath();
    if (m_document.isEmpty()) {
        clear();
        return;
    }
    // Applied onto the live paths, so that the objects of the paths and nodes that the edits left alone stay.
    apply(m_document, m_records);
}

QByteArray PathNetwork::save()
{
    QList<PathNode*> endNodes;
    for (Path* path : qAsConst(m_paths)) {
        // Area ids are cleared on every path before the area container gets the end nodes, so none
        // is left from an earlier save.
        path->clearAreaIds();
        if (!path->nodeList().isEmpty()) {
            endNodes << path->nodeList().first();
            // A path of one node has the same first and last node, which must be listed once.
            if (path->count() > 1)
                endNodes << path->nodeList().last();
        }
    }
    NavAreaContainer* areas = NavAreaContainer::singleton();
    if (areas)
        areas->areaIdToPathNodes(endNodes);

    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("root"));
    document.appendChild(root);
    QDomElement paths = document.createElement(QStringLiteral("paths"));
    root.appendChild(paths);
    // Counts 1, 2, 3 in order of path id, whatever gaps the ids have.
    int h = 1;
    for (const Path* path : qAsConst(m_paths))
        paths.appendChild(path->save(document, h++));
    QDomElement areaList = document.createElement(QStringLiteral("areas"));
    root.appendChild(areaList);
    if (areas)
        areas->save(document, areaList);
    const QByteArray bytes = document.toByteArray(1);
    qCDebug(debugLines) << bytes;
    return bytes;
}

void PathNetwork::acceptChanges()
{
    qDebug() << "PathNetwork::acceptChanges";
    // Settles the path being drawn before saving, so that one with a single node does not get into
    // the document.
    acceptNewPath();
    const QByteArray bytes = save();
    if (!MyPlant4::_impl) {
        qDebug() << "PathNetwork::acceptChanges no fleet link, nothing sent";
        return;
    }
    MyPlant4::_impl->savePathNetwork(bytes.constData(), static_cast<unsigned int>(bytes.size()));
}
