#include "Path.h"

#include "GoalPoseContainer.h"
#include "PathNetwork.h"
#include "Utils.h"

#include <QDebug>
#include <QLoggingCategory>

#include <algorithm>
#include <limits>

namespace {

// Direction numbers of the path-network document, indexed by path type.
const int directionOfType[] = {1, 2, 3};

QString realText(double value)
{
    return QString::number(value, 'g', 6);
}

QDomElement textElement(QDomDocument& document, const QString& name, const QString& text)
{
    QDomElement element = document.createElement(name);
    element.appendChild(document.createTextNode(text));
    return element;
}

double childNumber(const QDomElement& parent, const QString& name)
{
    return parent.firstChildElement(name).text().toDouble();
}

} // namespace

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
    qDebug() << "~Path" << m_id;
    clear();
}

void Path::setPathType(PathType pathType)
{
    if (pathType == m_pathType)
        return;
    m_pathType = pathType;
    emit pathTypeChanged();
}

void Path::setCorridorWidth(double corridorWidth)
{
    // Also refuses NaN: no comparison with it is true.
    if (!(corridorWidth > Utils::minPathCorridorWidth)
        || !(qAbs(corridorWidth - m_corridorWidth) > std::numeric_limits<double>::epsilon()))
        return;
    m_corridorWidth = corridorWidth;
    emit corridorWidthChanged(corridorWidth);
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
    emitNodesChanged();
}

void Path::prependNodes(const QList<QPointF>& points)
{
    for (const QPointF& point : points) {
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
    const int a = index == count() - 1 ? index - 1 : index;
    const QPointF from = m_nodes.at(a)->position();
    const QPointF to = m_nodes.at(a + 1)->position();
    const QPointF middle(from.x() + 0.5 * (to.x() - from.x()), from.y() + 0.5 * (to.y() - from.y()));

    QList<QPointF> points = positions();
    points.insert(a + 1, middle);
    clear();
    PathNode* inserted = nullptr;
    const double epsilon = std::numeric_limits<double>::epsilon();
    for (const QPointF& point : qAsConst(points)) {
        PathNode* added = addNode(point.x(), point.y());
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
    const QList<PathNode*> old = m_nodes;
    m_nodes.clear();
    qDeleteAll(old);
    for (const QPointF& point : qAsConst(points))
        addNode(point.x(), point.y());
}

bool Path::isSplitAllowedAt(PathNode* node) const
{
    const int index = m_nodes.indexOf(node);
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
    const QList<PathNode*> old = m_nodes;
    m_nodes.clear();
    qDeleteAll(old);
    emit nodesChanged();
    emit countChanged(0);
}

void Path::clearAreaIds()
{
    for (PathNode* node : qAsConst(m_nodes))
        node->setNavAreaId(-1);
}

bool Path::isNodesEqual(const QList<PathNode*>& nodes) const
{
    if (nodes.size() != m_nodes.size())
        return false;
    for (int i = 0; i < nodes.size(); ++i) {
        if (nodes.at(i)->id() != m_nodes.at(i)->id() || nodes.at(i)->position() != m_nodes.at(i)->position())
            return false;
    }
    return true;
}

void Path::update(const Path& source)
{
    setPathType(source.pathType());
    setCorridorWidth(source.corridorWidth());
    const int kept = qMin(count(), source.count());
    for (int i = 0; i < kept; ++i) {
        PathNode* node = m_nodes.at(i);
        node->setPosition(source.m_nodes.at(i)->position());
        node->setNavAreaId(-1);
    }
    if (count() == source.count())
        return;
    while (count() > kept)
        delete m_nodes.takeLast();
    for (int i = kept; i < source.count(); ++i) {
        auto* node = new PathNode(this, i + 1);
        node->setPosition(source.m_nodes.at(i)->position());
        m_nodes << node;
    }
    emitNodesChanged();
}

void Path::print() const
{
    qDebug() << "  path - id:" << m_id << " pathType:" << int(m_pathType) << " corridorWidth:" << m_corridorWidth;
    for (const PathNode* node : m_nodes)
        qDebug() << "    node - id:" << node->id() << " pos:" << node->position();
}

QDomElement Path::save(QDomDocument& document, int id) const
{
    QDomElement path = document.createElement(QStringLiteral("path"));
    path.setAttribute(QStringLiteral("id"), id);
    const int type = int(m_pathType);
    path.setAttribute(QStringLiteral("direction"), type >= 0 && type <= 2 ? directionOfType[type] : 1);
    path.setAttribute(QStringLiteral("width"), realText(m_corridorWidth));
    QDomElement nodes = document.createElement(QStringLiteral("nodes"));
    path.appendChild(nodes);
    for (const PathNode* node : m_nodes) {
        QDomElement element = document.createElement(QStringLiteral("node"));
        element.setAttribute(QStringLiteral("id"), node->id());
        if (node->navAreaId() >= 0)
            element.setAttribute(QStringLiteral("navArea"), node->navAreaId());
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

Path* Path::load(const QDomElement& element)
{
    if (element.isNull() || element.tagName() != QLatin1String("path"))
        return nullptr;
    const int id = element.attribute(QStringLiteral("id"), QStringLiteral("-1")).toInt();
    const int direction = element.attribute(QStringLiteral("direction"), QStringLiteral("1")).toInt();
    const double width = element.attribute(QStringLiteral("width"), QStringLiteral("1.0")).toDouble();
    const bool verbose = QLoggingCategory::defaultCategory()->isDebugEnabled();
    if (verbose)
        qDebug() << "Path id:" << id << " direction:" << direction << " width:" << width;
    if (id < 0) {
        qDebug() << "Invalid path id";
        return nullptr;
    }
    // Not yet a child of the network: a path that the network does not take is deleted without a search through
    // the network's children.
    auto* path = new Path(id, nullptr);
    path->setCorridorWidth(width);
    const QDomElement nodes = element.firstChild().toElement();
    if (nodes.tagName() == QLatin1String("nodes")) {
        QList<QPointF> points;
        for (QDomElement node = nodes.firstChildElement(QStringLiteral("node")); !node.isNull();
             node = node.nextSiblingElement(QStringLiteral("node")))
            points << QPointF(childNumber(node, QStringLiteral("x")), childNumber(node, QStringLiteral("y")));
        path->addNodes(points);
    }
    switch (direction) {
    case 2:
        if (verbose)
            qDebug() << "Two way path";
        path->setPathType(PathType_TwoWay);
        break;
    case 3:
        if (verbose)
            qDebug() << "One way express path";
        path->setPathType(PathType_OneWayExpress);
        break;
    case 1:
        if (verbose)
            qDebug() << "One way path";
        break;
    default:
        qDebug() << "Invalid direction " << direction;
        break;
    }
    return path;
}
