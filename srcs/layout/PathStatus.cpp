#include "PathStatus.h"

#include "DebugLines.h"
#include "FreedMemory.h"
#include "PeerJson.h"

#include <QDebug>
#include <QJsonDocument>
#include <QSet>

PathStatus* PathStatus::_impl = nullptr;

namespace {

// The top-level object of a document; a document that does not parse or is no object has no members.
QJsonObject topLevel(const char* data, unsigned int length)
{
    return QJsonDocument::fromJson(QByteArray::fromRawData(data, static_cast<int>(length))).object();
}

void logRefused(const char* line, const char* data, unsigned int length)
{
    qDebug() << line;
    qDebug().noquote() << QString::fromUtf8(data, static_cast<int>(length));
}

} // namespace

PathStatus::PathStatus(QObject* parent)
    : QObject(parent)
{
    if (!_impl)
        _impl = this;
}

PathStatus::~PathStatus()
{
    qDebug() << "PathStatus::~PathStatus()";
    const QList<PathStatusData*> nodes = m_nodes.values();
    m_nodes.clear();
    deleteInOrderMade(nodes);
    if (_impl == this)
        _impl = nullptr;
}

QVariantList PathStatus::layout() const
{
    QVariantList list;
    for (PathStatusData* node : m_nodes)
        list << QVariant::fromValue(node);
    return list;
}

void PathStatus::clear()
{
    const QList<PathStatusData*> nodes = m_nodes.values();
    m_nodes.clear();
    deleteInOrderMade(nodes);
    emit layoutChanged(QVariantList());
}

void PathStatus::deleteInOrderMade(const QList<PathStatusData*>& nodes)
{
    // A child is found in its parent's list by a search from the front: deleted in the order they were made,
    // which is the order of the list, each node is found first, whatever the order of their ids.
    QSet<QObject*> doomed;
    doomed.reserve(nodes.size());
    for (PathStatusData* node : nodes)
        doomed.insert(node);
    const QObjectList made = children();
    for (QObject* child : made) {
        if (doomed.remove(child))
            delete child;
    }
    qDeleteAll(doomed);
    if (!nodes.isEmpty())
        FreedMemory::returnSoon();
}

void PathStatus::setLayout(const char* data, unsigned int length)
{
    const QJsonObject document = topLevel(data, length);
    if (!document.contains(QStringLiteral("DATA"))) {
        logRefused("PathStatus::setLayout: Invalid JSON data received.", data, length);
        return;
    }
    // Points that stay keep their objects, and with them their items on the map: a rebroadcast that moves points
    // moves them. The layout says where the points are, not how they are: a point's status starts over with it.
    QMap<int, PathStatusData*> previous;
    previous.swap(m_nodes);
    for (const QJsonObject& element : PeerJson::records(document, QStringLiteral("DATA"), "PathStatus::setLayout")) {
        const int id = PeerJson::integer(element, QStringLiteral("id"));
        PathStatusData* node = m_nodes.value(id, nullptr);
        if (!node)
            node = previous.take(id);
        if (!node)
            node = new PathStatusData(id);
        node->setX(PeerJson::number(element, QStringLiteral("x")));
        node->setY(PeerJson::number(element, QStringLiteral("y")));
        node->setPathId(PeerJson::integer(element, QStringLiteral("path")));
        node->setGoalPoseId(PeerJson::integer(element, QStringLiteral("pose")));
        node->setStatus(0);
        node->setRobotId(0);
        qCDebug(debugLines) << "Create path node " << node->id() << " x:" << node->x() << " y:" << node->y();
        m_nodes.insert(id, node);
    }
    deleteInOrderMade(previous.values());
    emit layoutChanged(layout());
}

void PathStatus::setStatus(const char* data, unsigned int length)
{
    const QJsonObject document = topLevel(data, length);
    if (!document.contains(QStringLiteral("STATUS"))) {
        logRefused("PathStatus::setStatus: Invalid JSON data received.", data, length);
        return;
    }
    QVector<PathStatusData*> changed;
    for (const QJsonObject& element :
         PeerJson::records(document, QStringLiteral("STATUS"), "PathStatus::setStatus")) {
        const int id = PeerJson::integer(element, QStringLiteral("id"));
        PathStatusData* node = m_nodes.value(id, nullptr);
        if (!node) {
            qDebug() << "PathStatus::setStatus: unable to find node with id: " << id;
            continue;
        }
        const int before = node->status();
        node->setStatus(PeerJson::integer(element, QStringLiteral("sts")));
        node->setRobotId(PeerJson::integer(element, QStringLiteral("rId")));
        if (node->status() != before)
            changed << node;
    }
    if (!changed.isEmpty())
        emit statusesChanged(changed);
}
