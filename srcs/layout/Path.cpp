/*
 * Keeps an ordered list of owned nodes, with a type and a corridor width, and writes it out as a
 * path element. Nodes are numbered from 1 in list order, and the editing methods restore that
 * numbering before they announce a change through emitNodesChanged. Some edits, such as insertNode
 * and reverse, rebuild the list from positions, so node pointers held outside die with them, while
 * update keeps the existing nodes as far as it can. A removal that leaves fewer than two nodes
 * asks the network to remove the whole path.
 */
#include "Path.h"

#include "DebugLines.h"
#include "GoalPoseContainer.h"
#include "PathNetwork.h"
#include "PathNetworkDocument.h"
#include "Utils.h"

#include <QDebug>

#include <algorithm>
#include <limits>

namespace {

// Direction numbers of the path-network document, indexed by path type.
const int directionOfType[] = {1, 2, 3};

QString realText(double value)
{
    // Six significant digits, not six decimals: 1234.5678 becomes 1234.57.
    return QString::number(value, 'g', 6);
}

QDomElement textElement(QDomDocument& document, const QString& name, const QString& text)
{
    QDomElement element = document.createElement(name);
    element.appendChild(document.createTextNode(text));
    return element;
}

// A width is refused if it is not above the minimum, the minimum itself included, or if it does
// not differ from the current one.
bool isRefusedWidth(double width, double current)
{
    // Also refuses NaN: no comparison with it is true.
    return !(width > Utils::minPathCorridorWidth) || !(qAbs(width - current) > std::numeric_limits<double>::epsilon());
}

} // namespace

// The network becomes the QObject parent, so it must exist already if it is to own the path.
Path::Path(int id)
    : Path(id, PathNetwork::_impl)
{
}

Path::Path(int id, QObject* parent)
    : QObject(parent)
    , m_id(id)
{
}

Path::~Path()
{
    qCDebug(debugLines) << "~Path" << m_id;
    clear();
}

void Path::setPathType(PathType pathType)
{
    if (pathType == m_pathType)
        return;
    m_pathType = pathType;
    emit pathTypeChanged();
    // A copy: what hears may edit the path.
    const QList<PathNode*> nodes = m_nodes;
    for (PathNode* node : nodes)
        node->tellWatchers(PathNodeWatcher::Change::PathType);
}

double Path::acceptedCorridorWidth(double width)
{
    // A width equal to the default counts as refused as well, which gives the same result: the
    // default.
    return isRefusedWidth(width, defaultCorridorWidth) ? defaultCorridorWidth : width;
}

void Path::setCorridorWidth(double corridorWidth)
{
    // An unusable width leaves the present one in place without a signal.
    if (isRefusedWidth(corridorWidth, m_corridorWidth))
        return;
    m_corridorWidth = corridorWidth;
    emit corridorWidthChanged(corridorWidth);
    // A copy for the same reason as in setPathType: a watcher may change the list during the loop.
    const QList<PathNode*> nodes = m_nodes;
    for (PathNode* node : nodes)
        node->tellWatchers(PathNodeWatcher::Change::CorridorWidth);
}

QList<QObject*> Path::nodes() const
{
    QList<QObject*> list;
    list.reserve(m_nodes.size());
    for (PathNode* node : m_nodes)
        list << node;
    return list;
}

void Path::emitNodesChanged()
{
    emit nodesChanged();
    emit countChanged(count());
    emit pathChanged(QVariant::fromValue(this));
}

PathNode* Path::addNode(double x, double y)
{
    // The number is taken before the node is appended: on an empty path the first node gets 1.
    auto* node = new PathNode(this, count() + 1);
    node->setPosition(QPointF(x, y));
    m_nodes << node;
    emitNodesChanged();
    return node;
}

void Path::addNodes(const QList<QPointF>& points)
{
    for (const QPointF& point : points) {
        auto* node = new PathNode(this, count() + 1);
        node->setPosition(point);
        m_nodes << node;
    }
    // Sent once for the whole batch, where a loop over addNode would send the signals for each
    // point.
    emitNodesChanged();
}

void Path::prependNodes(const QList<QPointF>& points)
{
    for (const QPointF& point : points) {
        // The number 0 is a placeholder until renumber() runs. Each point goes to the very front,
        // so prepending A and B to a path that starts with C gives B, A, C: the points have to
        // come ordered outwards from the path's start.
        auto* node = new PathNode(this, 0);
        node->setPosition(point);
        m_nodes.prepend(node);
    }
    renumber();
    emitNodesChanged();
}

void Path::renumber()
{
    for (int i = 0; i < m_nodes.size(); ++i)
        m_nodes.at(i)->setId(i + 1);
}

void Path::afterRemoval()
{
    if (count() < 2) {
        if (PathNetwork::_impl)
            PathNetwork::_impl->removePath(m_id);
        // Nothing of the path is touched after removePath, so the network is free to destroy it
        // there. Callers of afterRemoval likewise make it their last step.
        return;
    }
    renumber();
    emitNodesChanged();
}

void Path::removeNode(PathNode* node)
{
    if (!m_nodes.removeOne(node))
        return;
    delete node;
    afterRemoval();
}

void Path::removeNodes(const QList<PathNode*>& nodes)
{
    // The whole batch goes before the count is checked, so the path is not removed halfway through
    // the list. A node that is not on this path, or is listed twice, is skipped without being
    // read.
    for (PathNode* node : nodes) {
        if (m_nodes.removeOne(node))
            delete node;
    }
    afterRemoval();
}

QList<QPointF> Path::positions() const
{
    QList<QPointF> list;
    list.reserve(m_nodes.size());
    for (const PathNode* node : m_nodes)
        list << node->position();
    return list;
}

PathNode* Path::insertNode(PathNode* node)
{
    const int index = m_nodes.indexOf(node);
    if (count() < 2 || index < 0)
        return nullptr;
    // The new node goes after the given one, or before it if that is the last, which has no
    // segment behind it. With three nodes and the last given, index 2 makes a = 1, and the middle
    // is inserted at 2 between the two. Ends at (2, 4) and (6, 4) give (4, 4).
    const int a = index == count() - 1 ? index - 1 : index;
    const QPointF from = m_nodes.at(a)->position();
    const QPointF to = m_nodes.at(a + 1)->position();
    const QPointF middle(from.x() + 0.5 * (to.x() - from.x()), from.y() + 0.5 * (to.y() - from.y()));

    QList<QPointF> points = positions();
    points.insert(a + 1, middle);
    // Destroys the nodes, the one passed in included, so the caller must go on with the returned
    // node.
    clear();
    PathNode* inserted = nullptr;
    const double epsilon = std::numeric_limits<double>::epsilon();
    for (const QPointF& point : qAsConst(points)) {
        PathNode* added = addNode(point.x(), point.y());
        // The new node is recognised by its position. If neighbours share that position, the last
        // match is returned.
        if (qAbs(point.x() - middle.x()) < epsilon && qAbs(point.y() - middle.y()) < epsilon)
            inserted = added;
    }
    return inserted;
}

int Path::indexOf(PathNode* node) const
{
    return m_nodes.indexOf(node);
}

void Path::reverse()
{
    if (m_nodes.isEmpty())
        return;
    QList<QPointF> points = positions();
    std::reverse(points.begin(), points.end());
    // Only positions are carried over to new nodes. Unlike clear(), this sends no signal for the
    // empty list in between; addNode then reports each node as it is added.
    const QList<PathNode*> old = m_nodes;
    m_nodes.clear();
    qDeleteAll(old);
    for (const QPointF& point : qAsConst(points))
        addNode(point.x(), point.y());
}

bool Path::isSplitAllowedAt(PathNode* node) const
{
    const int index = m_nodes.indexOf(node);
    // The ends are excluded, as a split there would leave one side without a segment. A node that
    // is not on the path has index -1 and fails too.
    return index > 0 && index < count() - 1;
}

PathNode* Path::find(int nodeId) const
{
    for (PathNode* node : m_nodes) {
        if (node->id() == nodeId)
            return node;
    }
    return nullptr;
}

void Path::clear()
{
    // The list is emptied before the nodes are deleted, so that code reacting to a node's end does
    // not find it still listed.
    const QList<PathNode*> old = m_nodes;
    m_nodes.clear();
    qDeleteAll(old);
    emit nodesChanged();
    emit countChanged(0);
}

void Path::clearAreaIds()
{
    // -1 stands for no area, and save() leaves the attribute out for negative numbers.
    for (PathNode* node : qAsConst(m_nodes))
        node->setNavAreaId(-1);
}

bool Path::isNodesEqual(const QVector<QPointF>& positions) const
{
    if (positions.size() != m_nodes.size())
        return false;
    for (int i = 0; i < positions.size(); ++i) {
        // The numbering is compared as well as the exact position, so a path whose nodes are out
        // of sequence counts as different.
        if (m_nodes.at(i)->id() != i + 1 || m_nodes.at(i)->position() != positions.at(i))
            return false;
    }
    return true;
}

void Path::update(const PathRecord& source)
{
    setPathType(source.pathType);
    setCorridorWidth(source.corridorWidth);
    const int sourceCount = source.nodes.size();
    // Nodes that both sides have are moved instead of replaced, so pointers to them stay valid.
    // From 5 nodes to 3, the last two are deleted; from 2 to 4, nodes 3 and 4 are added.
    const int kept = qMin(count(), sourceCount);
    for (int i = 0; i < kept; ++i) {
        PathNode* node = m_nodes.at(i);
        node->setPosition(source.nodes.at(i));
        // The area index belonged to the old position and the old areas, so it must be worked out
        // again afterwards.
        node->setNavAreaId(-1);
    }
    // With an equal count the list holds the same objects, so nodesChanged is not sent.
    if (count() == sourceCount)
        return;
    while (count() > kept)
        delete m_nodes.takeLast();
    for (int i = kept; i < sourceCount; ++i) {
        auto* node = new PathNode(this, i + 1);
        node->setPosition(source.nodes.at(i));
        m_nodes << node;
    }
    emitNodesChanged();
}

QDomElement Path::save(QDomDocument& document, int id) const
{
    QDomElement path = document.createElement(QStringLiteral("path"));
    path.setAttribute(QStringLiteral("id"), id);
    const int type = int(m_pathType);
    // Types 0, 1 and 2 are written as 1, 2 and 3. The range check guards the table access, and
    // another value is written as 1.
    path.setAttribute(QStringLiteral("direction"), type >= 0 && type <= 2 ? directionOfType[type] : 1);
    path.setAttribute(QStringLiteral("width"), realText(m_corridorWidth));
    QDomElement nodes = document.createElement(QStringLiteral("nodes"));
    path.appendChild(nodes);
    for (const PathNode* node : m_nodes) {
        QDomElement element = document.createElement(QStringLiteral("node"));
        element.setAttribute(QStringLiteral("id"), node->id());
        if (node->navAreaId() >= 0)
            element.setAttribute(QStringLiteral("navArea"), node->navAreaId());
        // Goal poses are looked up by position at the time of saving, so posid follows from where
        // the node stands and is not stored in it.
        if (GoalPoseContainer::_impl) {
            const auto* goalPose = GoalPoseContainer::_impl->findGoalPoseAt(node->position().x(), node->position().y())
                                       .value<GoalPose*>();
            if (goalPose)
                element.setAttribute(QStringLiteral("posid"), goalPose->id());
        }
        element.appendChild(textElement(document, QStringLiteral("x"), realText(node->position().x())));
        element.appendChild(textElement(document, QStringLiteral("y"), realText(node->position().y())));
        nodes.appendChild(element);
    }
    return path;
}

Path* Path::fromRecord(const PathRecord& record)
{
    // Not yet a child of the network: a path that the network does not take is deleted without a search through
    // the network's children.
    auto* path = new Path(record.id, nullptr);
    // A width that the setter refuses leaves the new path with its initial one.
    path->setCorridorWidth(record.corridorWidth);
    path->addNodes(record.nodes.toList());
    path->setPathType(record.pathType);
    return path;
}
