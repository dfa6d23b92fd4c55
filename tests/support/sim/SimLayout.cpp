/*
 * Keeps the hall layout in memory, writes it out as documents and takes edits back. The path
 * network is held twice, as the XML bytes and as the points read from them, and both are replaced
 * together. Goal poses and stations live in maps keyed by id, from which their JSON documents are
 * built on request. Each edit is read completely into local values first and stored only when all
 * of it reads, so a refused edit leaves the layout as it was.
 */
#include "SimLayout.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamReader>

namespace tivtest {

namespace {

// Each path starts where the one before it ends, and path 4 returns to (-4, -3), which closes the
// loop. Node ids restart in every path; readPaths ignores them and goes by document order.
const char initialNetwork[] = R"(<root>
 <paths>
  <path id="1" direction="2" width="1">
   <nodes>
    <node id="1"><x>-4</x><y>-3</y></node>
    <node id="2"><x>0</x><y>-3</y></node>
    <node id="3"><x>4</x><y>-3</y></node>
   </nodes>
  </path>
  <path id="2" direction="2" width="1">
   <nodes>
    <node id="1"><x>4</x><y>-3</y></node>
    <node id="2"><x>4</x><y>3</y></node>
   </nodes>
  </path>
  <path id="3" direction="2" width="1">
   <nodes>
    <node id="1"><x>4</x><y>3</y></node>
    <node id="2"><x>-4</x><y>3</y></node>
   </nodes>
  </path>
  <path id="4" direction="2" width="1">
   <nodes>
    <node id="1"><x>-4</x><y>3</y></node>
    <node id="2"><x>-4</x><y>-3</y></node>
   </nodes>
  </path>
 </paths>
 <areas/>
</root>
)";

QJsonDocument dataDocument(const QJsonArray &data)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("DATA"), data}});
}

} // namespace

SimLayout::SimLayout()
    : m_paths(readPaths(initialNetwork))
    , m_pathNetworkDocument(initialNetwork)
{
    // Goal poses 1 to 4 go round the loop in the order of the paths, so pose 4, the charging one,
    // is at (-4, 3). The station at (0, 3) lies halfway along path 3.
    const QPointF corners[] = {{-4, -3}, {4, -3}, {4, 3}, {-4, 3}};
    int id = 1;
    for (const QPointF &corner : corners)
        m_goalPoses.insert(id++, GoalPose{corner.x(), corner.y(), 0, QStringLiteral("pose")});
    m_goalPoses[4].kind = QStringLiteral("charging");
    m_stations.insert(1, Station{0, 3, 90, 1, QStringLiteral("CS-BXS"), QStringLiteral("LASER"), 3});
}

// Collects one point list per path element. A missing or unreadable coordinate counts as 0, and a
// path element without nodes still yields an empty list. Any XML error discards everything,
// including paths read before it, so a document cut off after its second path gives no paths at
// all.
QVector<QVector<QPointF>> SimLayout::readPaths(const QByteArray &document)
{
    QVector<QVector<QPointF>> paths;
    QXmlStreamReader reader(document);
    QPointF node;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const auto name = reader.name();
            if (name == QLatin1String("path"))
                paths.append(QVector<QPointF>());
            else if (name == QLatin1String("node"))
                node = QPointF();
            else if (name == QLatin1String("x"))
                node.setX(reader.readElementText().toDouble());
            else if (name == QLatin1String("y"))
                node.setY(reader.readElementText().toDouble());
        } else if (reader.isEndElement() && reader.name() == QLatin1String("node") && !paths.isEmpty()) {
            // A node is complete only at its end tag, once its x and y have been read. Nodes
            // before the first path have no list to go to and are dropped.
            paths.last().append(node);
        }
    }
    if (reader.hasError())
        return {};
    return paths;
}

bool SimLayout::applyPathNetwork(const QByteArray &document)
{
    // Reads before assigning, so that the stored bytes and the stored points describe the same
    // network.
    const auto paths = readPaths(document);
    if (paths.isEmpty())
        return false;
    m_paths = paths;
    m_pathNetworkDocument = document;
    return true;
}

QByteArray SimLayout::pathLayoutDocument() const
{
    QJsonArray data;
    // Node ids run on across paths instead of using those in the XML. In the initial network path
    // 1 gets 1 to 3 and path 2 gets 4 and 5, so the shared corner (4, -3) appears as both 3 and 4.
    int nodeId = 1;
    for (int path = 0; path < m_paths.size(); ++path) {
        for (const QPointF &node : m_paths[path]) {
            data.append(QJsonObject{{QStringLiteral("id"), nodeId++},
                                    {QStringLiteral("x"), node.x()},
                                    {QStringLiteral("y"), node.y()},
                                    {QStringLiteral("path"), path + 1},
                                    {QStringLiteral("pose"), 0}});
        }
    }
    return dataDocument(data).toJson(QJsonDocument::Compact);
}

QByteArray SimLayout::goalPosesDocument() const
{
    QJsonArray data;
    for (auto it = m_goalPoses.cbegin(); it != m_goalPoses.cend(); ++it) {
        data.append(QJsonObject{{QStringLiteral("id"), it.key()},
                                {QStringLiteral("x"), it->x},
                                {QStringLiteral("y"), it->y},
                                {QStringLiteral("phi"), it->phi},
                                {QStringLiteral("type"), it->kind}});
    }
    return dataDocument(data).toJson(QJsonDocument::Compact);
}

QByteArray SimLayout::stationsDocument() const
{
    QJsonArray data;
    for (auto it = m_stations.cbegin(); it != m_stations.cend(); ++it) {
        data.append(QJsonObject{{QStringLiteral("id"), it.key()},
                                {QStringLiteral("x"), it->x},
                                {QStringLiteral("y"), it->y},
                                {QStringLiteral("phi"), it->phi},
                                {QStringLiteral("numBelts"), it->numBelts},
                                {QStringLiteral("stationType"), it->stationType},
                                {QStringLiteral("dockingType"), it->dockingType},
                                {QStringLiteral("approachLocation"), it->approachLocation}});
    }
    return dataDocument(data).toJson(QJsonDocument::Compact);
}

// "ReplacePositions Position <id> <x> <y> <phi> <kind> ..."
bool SimLayout::applyReplacePositions(const QString &command)
{
    const QStringList words = command.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // After the command name come groups of six words, so one pose makes 7 words and 6 % 6 = 0.
    // The bare command passes too and leaves no goal poses. Complete groups are what keep the
    // index i + 5 in range below.
    if (words.value(0) != QLatin1String("ReplacePositions") || (words.size() - 1) % 6 != 0)
        return false;
    QMap<int, GoalPose> goalPoses;
    for (int i = 1; i < words.size(); i += 6) {
        bool ok[4] = {};
        const int id = words[i + 1].toInt(&ok[0]);
        const GoalPose pose{words[i + 2].toDouble(&ok[1]), words[i + 3].toDouble(&ok[2]),
                            words[i + 4].toDouble(&ok[3]), words[i + 5]};
        if (words[i] != QLatin1String("Position") || !(ok[0] && ok[1] && ok[2] && ok[3]))
            return false;
        // When an id occurs twice, the later group wins.
        goalPoses.insert(id, pose);
    }
    m_goalPoses = goalPoses;
    return true;
}

// "ReplaceStations Station <id> <x> <y> <phi> <belts> <type> <docking> <approach> ..."
bool SimLayout::applyReplaceStations(const QString &command)
{
    const QStringList words = command.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Here a group has nine words. Types cannot be empty or contain spaces, because either would
    // change the word count.
    if (words.value(0) != QLatin1String("ReplaceStations") || (words.size() - 1) % 9 != 0)
        return false;
    QMap<int, Station> stations;
    for (int i = 1; i < words.size(); i += 9) {
        bool ok[6] = {};
        const int id = words[i + 1].toInt(&ok[0]);
        const Station station{words[i + 2].toDouble(&ok[1]), words[i + 3].toDouble(&ok[2]),
                              words[i + 4].toDouble(&ok[3]), words[i + 5].toInt(&ok[4]),
                              words[i + 6], words[i + 7], words[i + 8].toInt(&ok[5])};
        // The six flags cover id, x, y, phi, belts and approach; the two type words are taken as
        // they are.
        if (words[i] != QLatin1String("Station") || !(ok[0] && ok[1] && ok[2] && ok[3] && ok[4] && ok[5]))
            return false;
        stations.insert(id, station);
    }
    m_stations = stations;
    return true;
}

} // namespace tivtest
