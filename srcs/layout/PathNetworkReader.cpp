#include "PathNetworkReader.h"

#include "PathNetwork.h"

#include <QDebug>
#include <QString>
#include <QXmlStreamReader>

#include <cmath>

namespace {

/// A number of the document, 0 for text that is none. Infinity and not-a-number count as none too: they would put
/// a node beyond any hall, or a corridor's width across all of it.
double documentNumber(const QStringRef& text)
{
    const double value = text.toDouble();
    return std::isfinite(value) ? value : 0;
}

/// What an open element is to the document: the elements are taken as a DOM reader would find them, every `path`
/// and `area` element wherever it stands, a path's nodes in the `nodes` element that is its first child, a node's
/// coordinates as the whole text of its first `x` and `y` child.
enum class Role { Other, Path, Nodes, Node, Coordinate, Area, Point };

struct Frame
{
    Role role = Role::Other;
    /// Path and Area: the index of the record in the document, -1 when the element is not kept.
    int record = -1;
    /// Path: `node` elements of its nodes; Area: its `point` elements.
    int count = 0;
    /// Path: its id attribute.
    int id = -1;
    /// Path: whether its first child came (the nodes only count when that is a `nodes` element).
    bool firstChildSeen = false;
    /// Nodes, Node and Coordinate: the depth of the path's frame.
    int path = -1;
    /// Node and Coordinate: the index of the node in the path's record, -1 when not kept.
    int node = -1;
    /// Node: whether its first `x`, `y` came.
    bool xSeen = false;
    bool ySeen = false;
    /// Coordinate: which one, and its text so far.
    bool isX = false;
    QString text;
};

/// One reading of one document.
class Pass
{
public:
    explicit Pass(const QByteArray& bytes)
        : m_reader(bytes)
        , m_frames(PathNetwork::maxDocumentDepth + 1)
    {
    }

    std::shared_ptr<const PathNetworkDocument> run()
    {
        while (!m_reader.atEnd()) {
            switch (m_reader.readNext()) {
            case QXmlStreamReader::StartElement:
                if (m_depth == PathNetwork::maxDocumentDepth)
                    return nullptr;
                start();
                break;
            case QXmlStreamReader::EndElement:
                end();
                break;
            case QXmlStreamReader::Characters:
                characters();
                break;
            case QXmlStreamReader::Comment:
            case QXmlStreamReader::ProcessingInstruction:
                childOfPath();
                break;
            case QXmlStreamReader::DTD:
                return nullptr;
            default:
                break;
            }
        }
        if (m_reader.hasError())
            return nullptr;
        reportDropped();
        return std::make_shared<const PathNetworkDocument>(std::move(m_document));
    }

private:
    Frame* top() { return m_depth > 0 ? &m_frames[m_depth - 1] : nullptr; }

    /// A child of the open element has come: for a path, whether its first child is its nodes.
    void childOfPath(bool isNodes = false)
    {
        Frame* parent = top();
        if (!parent || parent->role != Role::Path || parent->firstChildSeen)
            return;
        parent->firstChildSeen = true;
        if (isNodes)
            m_frames[m_depth] = frameOf(Role::Nodes, m_depth - 1);
    }

    static Frame frameOf(Role role, int path = -1)
    {
        Frame frame;
        frame.role = role;
        frame.path = path;
        return frame;
    }

    void start()
    {
        const QStringRef name = m_reader.qualifiedName();
        Frame* parent = top();
        m_frames[m_depth] = Frame();
        childOfPath(name == QLatin1String("nodes"));
        if (name == QLatin1String("path"))
            startPath();
        else if (name == QLatin1String("area"))
            startArea();
        else if (parent && parent->role == Role::Nodes && name == QLatin1String("node"))
            startNode(*parent);
        else if (parent && parent->role == Role::Node && name == QLatin1String("x") && !parent->xSeen)
            startCoordinate(*parent, true);
        else if (parent && parent->role == Role::Node && name == QLatin1String("y") && !parent->ySeen)
            startCoordinate(*parent, false);
        else if (parent && parent->role == Role::Area && name == QLatin1String("point"))
            startPoint(*parent);
        ++m_depth;
    }

    void end()
    {
        --m_depth;
        Frame& frame = m_frames[m_depth];
        switch (frame.role) {
        case Role::Path: endPath(frame); break;
        case Role::Area: endArea(frame); break;
        case Role::Coordinate: endCoordinate(frame); break;
        default: break;
        }
        frame.role = Role::Other;
    }

    void characters()
    {
        // Whitespace between elements is no text of a DOM reader.
        if (m_reader.isWhitespace() && !m_reader.isCDATA())
            return;
        childOfPath();
        if (m_collecting == 0)
            return;
        for (int i = 0; i < m_depth; ++i) {
            if (m_frames[i].role == Role::Coordinate)
                m_frames[i].text.append(m_reader.text());
        }
    }

    void startPath()
    {
        Frame& frame = m_frames[m_depth];
        frame.role = Role::Path;
        const QXmlStreamAttributes attributes = m_reader.attributes();
        frame.id = attributes.hasAttribute(QLatin1String("id")) ? attributes.value(QLatin1String("id")).toInt() : -1;
        if (!m_takingPaths || frame.id < 0)
            return;
        PathRecord record;
        record.id = frame.id;
        const int direction = attributes.hasAttribute(QLatin1String("direction"))
            ? attributes.value(QLatin1String("direction")).toInt()
            : 1;
        switch (direction) {
        case 1: break;
        case 2: record.pathType = Path::PathType_TwoWay; break;
        case 3: record.pathType = Path::PathType_OneWayExpress; break;
        default: qDebug() << "Invalid direction " << direction; break;
        }
        const double width = attributes.hasAttribute(QLatin1String("width"))
            ? documentNumber(attributes.value(QLatin1String("width")))
            : Path::defaultCorridorWidth;
        record.corridorWidth = Path::acceptedCorridorWidth(width);
        frame.record = m_document.paths.size();
        m_document.paths << record;
    }

    void startNode(const Frame& nodes)
    {
        Frame& path = m_frames[nodes.path];
        Frame& frame = m_frames[m_depth];
        frame = frameOf(Role::Node, nodes.path);
        ++path.count;
        // Kept while the path can still be taken whole: no document makes more nodes than the limit.
        if (path.record >= 0 && m_takenNodes + path.count <= PathNetwork::maxDocumentNodes) {
            QVector<QPointF>& kept = m_document.paths[path.record].nodes;
            frame.node = kept.size();
            kept << QPointF();
        }
    }

    void startCoordinate(Frame& node, bool isX)
    {
        (isX ? node.xSeen : node.ySeen) = true;
        if (node.node < 0)
            return;
        Frame& frame = m_frames[m_depth];
        frame = frameOf(Role::Coordinate, node.path);
        frame.node = node.node;
        frame.isX = isX;
        ++m_collecting;
    }

    void endCoordinate(Frame& frame)
    {
        --m_collecting;
        QPointF& node = m_document.paths[m_frames[frame.path].record].nodes[frame.node];
        (frame.isX ? node.rx() : node.ry()) = documentNumber(QStringRef(&frame.text));
        frame.text.clear();
    }

    void endPath(const Frame& frame)
    {
        if (!m_takingPaths) {
            ++m_droppedPaths;
        } else if (m_takenPaths >= PathNetwork::maxDocumentNodes
                   || m_takenNodes + frame.count > PathNetwork::maxDocumentNodes) {
            m_takingPaths = false;
            ++m_droppedPaths;
        } else if (frame.id < 0) {
            qDebug() << "Invalid path id";
        } else if (m_document.paths.at(frame.record).nodes.size() == frame.count) {
            ++m_takenPaths;
            m_takenNodes += frame.count;
            return;
        } else {
            // Only a path inside another path's nodes can find the limit reached by nodes read after its own.
            m_takingPaths = false;
            ++m_droppedPaths;
        }
        if (frame.record >= 0)
            m_document.paths.remove(frame.record);
    }

    void startArea()
    {
        Frame& frame = m_frames[m_depth];
        frame.role = Role::Area;
        if (!m_takingAreas)
            return;
        frame.record = m_document.areas.size();
        m_document.areas << NavAreaRecord();
    }

    void startPoint(Frame& area)
    {
        ++area.count;
        if (area.record < 0 || m_takenVertices + area.count > PathNetwork::maxDocumentNodes)
            return;
        const QXmlStreamAttributes attributes = m_reader.attributes();
        m_document.areas[area.record].points
            << QPointF(documentNumber(attributes.value(QLatin1String("x"))),
                       documentNumber(attributes.value(QLatin1String("y"))));
    }

    void endArea(const Frame& frame)
    {
        if (!m_takingAreas) {
            ++m_droppedAreas;
        } else if (m_takenAreas >= PathNetwork::maxDocumentNodes
                   || m_takenVertices + frame.count > PathNetwork::maxDocumentNodes
                   || m_document.areas.at(frame.record).points.size() != frame.count) {
            m_takingAreas = false;
            ++m_droppedAreas;
        } else if (frame.count >= 3) {
            ++m_takenAreas;
            m_takenVertices += frame.count;
            return;
        }
        if (frame.record >= 0)
            m_document.areas.remove(frame.record);
    }

    void reportDropped() const
    {
        if (m_droppedPaths > 0)
            qDebug() << "PathNetwork::setNetwork more than" << PathNetwork::maxDocumentNodes
                     << "paths or nodes, dropped" << m_droppedPaths << "paths";
        if (m_droppedAreas > 0)
            qDebug() << "NavAreaContainer::setAreas more than" << PathNetwork::maxDocumentNodes
                     << "areas or vertices, dropped" << m_droppedAreas << "areas";
    }

    QXmlStreamReader m_reader;
    /// The open elements, outermost first; never more than the depth limit.
    QVector<Frame> m_frames;
    int m_depth = 0;
    /// Open coordinate elements.
    int m_collecting = 0;
    PathNetworkDocument m_document;
    bool m_takingPaths = true;
    int m_takenPaths = 0;
    int m_takenNodes = 0;
    int m_droppedPaths = 0;
    bool m_takingAreas = true;
    int m_takenAreas = 0;
    int m_takenVertices = 0;
    int m_droppedAreas = 0;
};

} // namespace

std::shared_ptr<const PathNetworkDocument> PathNetworkReader::read(const QByteArray& bytes)
{
    return Pass(bytes).run();
}
