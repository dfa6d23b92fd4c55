/*
 * Feeds XML documents to a path network, edits it, and checks either its live objects or the
 * document it sends back. Most tests deliver bytes through the fleet fixture, change paths, nodes
 * or goal poses, and then accept, reject or deliver again. The helpers at the top build the input
 * and the expected output, and deliverStart brings in the common starting state of two paths, one
 * area and three goal poses. Documents above a size limit are read asynchronously, so the tests
 * that use them wait for the outcome instead of checking it at once.
 */
#include "PathNetworkLoader.h"
#include "layouttest_fleet.h"
#include "layouttest_xml.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include <functional>

using namespace layouttest;

namespace {

// Goal pose 1 at the end of path 9, goal pose 3 inside the area.
const QByteArray goalPoses = R"({"DATA":[{"id":1,"x":4,"y":3},{"id":2,"x":10,"y":10},{"id":3,"x":0.5,"y":0.5}]})";

// Path 4 ends at (4,0), where path 9 begins, so the two can be joined. The first node of path 4
// lies in the area, and the last node of path 9 lies on goal pose 1.
const QByteArray broadcast = R"(<root>
 <paths>
  <path id="4" direction="1" width="1">
   <nodes>
    <node id="1"><x>0</x><y>0</y></node>
    <node id="2"><x>2</x><y>0</y></node>
    <node id="3"><x>4</x><y>0</y></node>
   </nodes>
  </path>
  <path id="9" direction="2" width="1.5">
   <nodes>
    <node id="1"><x>4</x><y>0</y></node>
    <node id="2"><x>4</x><y>3</y></node>
   </nodes>
  </path>
 </paths>
 <areas>
  <area id="0"><point x="-1" y="-1"/><point x="1" y="-1"/><point x="1" y="1"/><point x="-1" y="1"/><pose id="3"/></area>
 </areas>
</root>)";

// Repeats the area of the broadcast, because the edits below leave areas alone and they must come
// back as they were.
const QByteArray writtenAreas = R"(<areas>
  <area id="0"><point x="-1" y="-1"/><point x="1" y="-1"/><point x="1" y="1"/><point x="-1" y="1"/><pose id="3"/></area>
 </areas>)";

// The two broadcast paths as the writer numbers them.
const QByteArray path4 = R"(<path id="%1" direction="1" width="1"><nodes>
    <node id="1" navArea="0"><x>0</x><y>0</y></node>
    <node id="2"><x>2</x><y>0</y></node>
    <node id="3"><x>4</x><y>0</y></node></nodes></path>)";
// The second node names goal pose 1 because it lies exactly on it. In path 4 the first node has an
// area but no goal pose: pose 3 is about 0.71 m away, beyond the 0.5 m within which a node names
// one.
const QByteArray path9 = R"(<path id="%1" direction="2" width="1.5"><nodes>
    <node id="1"><x>4</x><y>0</y></node>
    <node id="2" posid="1"><x>4</x><y>3</y></node></nodes></path>)";

/// The broadcast inside `levels` wrapper elements, which readers ignore: its `x` and `y` then stand at depth
/// 6 + levels.
QByteArray wrapped(int levels)
{
    return QByteArray("<w>").repeated(levels) + broadcast + QByteArray("</w>").repeated(levels);
}

// Puts the id into one of the templates above. Written ids count up from 1 in the order of the
// paths, so the same path needs another number when one before it comes or goes.
QByteArray numbered(const QByteArray& path, int id)
{
    return QString::fromLatin1(path).arg(id).toLatin1();
}

QByteArray document(const QByteArray& paths)
{
    return "<root><paths>" + paths + "</paths>" + writtenAreas + "</root>";
}

using Edit = std::function<void(PathNetwork&, GoalPoseContainer&)>;

// Gives null for an id the network does not hold. node() below uses the result unchecked, so its
// callers must name a path and an index that exist.
Path* path(PathNetwork& network, int id)
{
    return network.paths().value(id);
}

PathNode* node(PathNetwork& network, int pathId, int index)
{
    return path(network, pathId)->nodeList().at(index);
}

/// A network of `count` two-node paths in a row, too large to be read at once; path `movedPath`'s second node
/// stands `shift` further right.
QByteArray largeNetwork(int count, int movedPath = 0, double shift = 0)
{
    // Path k runs from (2k, 0) to (2k, 1). The default movedPath of 0 matches no path, as ids
    // start at 1, so nothing is shifted then.
    QByteArray xml = "<root><paths>";
    for (int id = 1; id <= count; ++id) {
        const double x = id * 2 + (id == movedPath ? shift : 0);
        xml += "<path id=\"" + QByteArray::number(id) + "\" direction=\"2\" width=\"1.5\"><nodes><node><x>"
            + QByteArray::number(id * 2) + "</x><y>0</y></node><node><x>" + QByteArray::number(x)
            + "</x><y>1</y></node></nodes></path>";
    }
    xml += "</paths></root>";
    // Tests with this document rely on it being read in the background; a count that is too small
    // would turn them into tests of the direct way.
    Q_ASSERT(xml.size() > PathNetworkLoader::maxBytesReadAtOnce);
    return xml;
}

// Walks the paths in the network's own order, so lists taken before and after an update can be
// compared entry by entry for the same objects.
QList<PathNode*> allNodes(const PathNetwork& network)
{
    QList<PathNode*> nodes;
    for (const Path* path : network.paths())
        nodes << path->nodeList();
    return nodes;
}

// Writes ids and places as one string, such as "1:(0,0) 2:(2,0)", so that a single comparison
// covers the number of nodes, their order, numbering and coordinates.
QString positions(const Path& path)
{
    QStringList list;
    for (const PathNode* node : path.nodeList())
        list << QStringLiteral("%1:(%2,%3)").arg(node->id()).arg(node->position().x()).arg(node->position().y());
    return list.join(QLatin1Char(' '));
}

} // namespace

// Lets a data row carry an edit as a column value. It has to stand at global scope, outside the
// unnamed namespace.
Q_DECLARE_METATYPE(Edit)

// The path network from the fleet-server peer's broadcasts, edited and accepted to or rejected against it.
class TestPathNetwork : public LayoutTestCase
{
    Q_OBJECT

private slots:
    void editsThenAcceptSendTheDocument_data();
    void editsThenAcceptSendTheDocument();
    void writtenLayout();
    void writtenGoalPoseReferences();
    void rejectRebuildsFromTheLastBroadcast();
    void identicalBytesChangeNothing();
    void sameNetworkInOtherBytesKeepsTheObjects();
    void broadcastDifferingOnlyInPathTypesIsApplied();
    void unreadableBroadcastKeepsTheLiveNetwork_data();
    void unreadableBroadcastKeepsTheLiveNetwork();
    void documentAtTheDepthLimitIsRead();
    void resendKeepsTheObjectsOfWhatStays();
    void rejectKeepsTheObjectsOfWhatWasNotEdited();
    void broadcastDuringAGoalPoseDrag();
    void broadcastEndsTheDrawing();
    void largeRebroadcastWithOneNodeMovedMovesThatNodeOnly();
    void newerDocumentWhileOneIsReadWins_data();
    void newerDocumentWhileOneIsReadWins();
    void hugeDocumentIsCapped_data();
    void hugeDocumentIsCapped();
    void uniquePathId_data();
    void uniquePathId();
    void drawingAOneNodePath();
    void splitFiveNodePath();
    void join_data();
    void join();
    void joinRefusals();
    void dragGrabsAndDropSnaps();
    void duplicateIdsReplaceTheEarlierPath();

private:
    void deliverStart();

};

// Leaves paths 4 and 9 live with nothing edited. The goal poses are there before the network that
// is drawn around them.
void TestPathNetwork::deliverStart()
{
    QVERIFY(m_fleet->deliver(Document::GoalPoses, goalPoses));
    QVERIFY(m_fleet->deliver(Document::PathNetwork, broadcast));
    QCOMPARE(m_layout->network->paths().keys(), (QList<int>{4, 9}));
}

void TestPathNetwork::editsThenAcceptSendTheDocument_data()
{
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QByteArray>("expected");

    // An empty function stands for no edit at all. Even then accepting sends a document, in which
    // 4 and 9 have become 1 and 2.
    QTest::newRow("unchanged, ids renumbered") << Edit() << document(numbered(path4, 1) + numbered(path9, 2));
    // The first point is about 0.36 m from goal pose 1 and the third is as far from the second
    // node, so both snap. The snapped third node stays a node of its own at the same place. The
    // new path takes the free id 1 and is therefore written before the other two.
    QTest::newRow("draw with snapping") << Edit([](PathNetwork& network, GoalPoseContainer&) {
        network.addNode(4.3, 3.2); // onto goal pose 1
        network.addNode(7, 3);
        network.addNode(7.2, 3.3); // onto the node before
        network.acceptNewPath();
    }) << document(R"(<path id="1" direction="1" width="1"><nodes>
            <node id="1" posid="1"><x>4</x><y>3</y></node>
            <node id="2"><x>7</x><y>3</y></node>
            <node id="3"><x>7</x><y>3</y></node></nodes></path>)"
                   + numbered(path4, 2) + numbered(path9, 3));
    // The drawing is not finished with acceptNewPath here, so accepting the changes has to take it
    // in as it stands.
    QTest::newRow("accept while drawing") << Edit([](PathNetwork& network, GoalPoseContainer&) {
        network.addNode(7, 3);
        network.addNode(8, 3);
    }) << document(R"(<path id="1" direction="1" width="1"><nodes>
            <node id="1"><x>7</x><y>3</y></node><node id="2"><x>8</x><y>3</y></node></nodes></path>)"
                   + numbered(path4, 2) + numbered(path9, 3));
    // The new node goes halfway between the given node and the next one: between x = 0 and x = 2
    // at x = 1. The nodes after it move up by one in their ids.
    QTest::newRow("insert") << Edit([](PathNetwork& network, GoalPoseContainer&) {
        path(network, 4)->insertNode(node(network, 4, 0));
    }) << document(R"(<path id="1" direction="1" width="1"><nodes>
            <node id="1" navArea="0"><x>0</x><y>0</y></node>
            <node id="2"><x>1</x><y>0</y></node>
            <node id="3"><x>2</x><y>0</y></node>
            <node id="4"><x>4</x><y>0</y></node></nodes></path>)"
                   + numbered(path9, 2));
    // The ids close up after the middle node has gone, so the old node 3 is written as node 2.
    QTest::newRow("remove node") << Edit([](PathNetwork& network, GoalPoseContainer&) {
        path(network, 4)->removeNode(node(network, 4, 1));
    }) << document(R"(<path id="1" direction="1" width="1"><nodes>
            <node id="1" navArea="0"><x>0</x><y>0</y></node>
            <node id="2"><x>4</x><y>0</y></node></nodes></path>)"
                   + numbered(path9, 2));
    QTest::newRow("remove path") << Edit([](PathNetwork& network, GoalPoseContainer&) { network.removePath(4); })
                                 << document(numbered(path9, 1));
    // The order of the nodes turns round and the ids are given anew, while the reference to goal
    // pose 1 stays with its place and so moves to node 1.
    QTest::newRow("reverse") << Edit([](PathNetwork& network, GoalPoseContainer&) { path(network, 9)->reverse(); })
                             << document(numbered(path4, 1) + R"(<path id="2" direction="2" width="1.5"><nodes>
            <node id="1" posid="1"><x>4</x><y>3</y></node>
            <node id="2"><x>4</x><y>0</y></node></nodes></path>)");
    // Both halves get a node at (2,0). The front half is a new path with the free id 1 and the
    // back half keeps id 4, so they are written as 1 and 2 and path 9 as 3. Direction and width
    // are the same in both.
    QTest::newRow("split") << Edit([](PathNetwork& network, GoalPoseContainer&) {
        QVERIFY(network.splitPathAtNode(node(network, 4, 1)));
    }) << document(R"(<path id="1" direction="1" width="1"><nodes>
            <node id="1" navArea="0"><x>0</x><y>0</y></node>
            <node id="2"><x>2</x><y>0</y></node></nodes></path>
            <path id="2" direction="1" width="1"><nodes>
            <node id="1"><x>2</x><y>0</y></node>
            <node id="2"><x>4</x><y>0</y></node></nodes></path>)"
                   + numbered(path9, 3));
    // The two nodes at (4,0) become one, which gives four nodes out of three and two. The joined
    // path has the direction and width of path 4, whose node was asked for, and not those of path
    // 9.
    QTest::newRow("join") << Edit([](PathNetwork& network, GoalPoseContainer&) {
        QVERIFY(network.joinPathesAtNode(node(network, 4, 2)));
    }) << document(R"(<path id="1" direction="1" width="1"><nodes>
            <node id="1" navArea="0"><x>0</x><y>0</y></node>
            <node id="2"><x>2</x><y>0</y></node>
            <node id="3"><x>4</x><y>0</y></node>
            <node id="4" posid="1"><x>4</x><y>3</y></node></nodes></path>)");
    // The refused width leaves path 4 at 1, and its new direction still counts. Numbers are
    // written with six significant digits, so 1.23456789 becomes 1.23457.
    QTest::newRow("widths and directions") << Edit([](PathNetwork& network, GoalPoseContainer&) {
        path(network, 4)->setPathType(Path::PathType_TwoWay);
        path(network, 4)->setCorridorWidth(0.8); // refused
        path(network, 9)->setPathType(Path::PathType_OneWayExpress);
        path(network, 9)->setCorridorWidth(1.23456789);
    }) << document(R"(<path id="1" direction="2" width="1"><nodes>
            <node id="1" navArea="0"><x>0</x><y>0</y></node>
            <node id="2"><x>2</x><y>0</y></node>
            <node id="3"><x>4</x><y>0</y></node></nodes></path>
            <path id="2" direction="3" width="1.23457"><nodes>
            <node id="1"><x>4</x><y>0</y></node>
            <node id="2" posid="1"><x>4</x><y>3</y></node></nodes></path>)");
    // Each step moves the pose by about 1 m, further than the 0.5 m within which nodes are found.
    // The node can follow only because it was grabbed at startMove and is held until endMove.
    QTest::newRow("drag goal pose with its node") << Edit([](PathNetwork&, GoalPoseContainer& goalPoses) {
        Pose* pose = goalPoses.findGoalPose(1)->pose();
        pose->startMove();
        pose->setPose(5, 3.2, 0);
        pose->setPose(6, 3.4, 90);
        pose->endMove();
    }) << document(numbered(path4, 1) + R"(<path id="2" direction="2" width="1.5"><nodes>
            <node id="1"><x>4</x><y>0</y></node>
            <node id="2" posid="1"><x>6</x><y>3.4</y></node></nodes></path>)");
    // Six significant digits bring in the exponent form for large and small values alike. The node
    // has left goal pose 1, so its reference goes too.
    QTest::newRow("far and tiny coordinates") << Edit([](PathNetwork& network, GoalPoseContainer&) {
        node(network, 9, 1)->setPosition(QPointF(1234567, 0.00001));
    }) << document(numbered(path4, 1) + R"(<path id="2" direction="2" width="1.5"><nodes>
            <node id="1"><x>4</x><y>0</y></node>
            <node id="2"><x>1.23457e+06</x><y>1e-05</y></node></nodes></path>)");
    // The end node at (0.9,0.9) lies in the area but about 0.57 m from goal pose 3, so it names
    // the area alone. The inner node at (0.2,0.2) is about 0.42 m from the pose and names that,
    // but no area.
    QTest::newRow("end node in an area") << Edit([](PathNetwork& network, GoalPoseContainer&) {
        node(network, 9, 1)->setPosition(QPointF(0.9, 0.9));
        node(network, 4, 1)->setPosition(QPointF(0.2, 0.2)); // inner node: no area
    }) << document(R"(<path id="1" direction="1" width="1"><nodes>
            <node id="1" navArea="0"><x>0</x><y>0</y></node>
            <node id="2" posid="3"><x>0.2</x><y>0.2</y></node>
            <node id="3"><x>4</x><y>0</y></node></nodes></path>
            <path id="2" direction="2" width="1.5"><nodes>
            <node id="1"><x>4</x><y>0</y></node>
            <node id="2" navArea="0"><x>0.9</x><y>0.9</y></node></nodes></path>)");
}

void TestPathNetwork::editsThenAcceptSendTheDocument()
{
    QFETCH(Edit, edit);
    QFETCH(QByteArray, expected);
    deliverStart();
    // The row without an edit holds an empty function, and calling that would throw.
    if (edit)
        edit(*m_layout->network, *m_layout->goalPoses);
    // The number of documents sent so far marks where to look, so that the one this accept sends
    // is compared and not an earlier one.
    const int before = m_fleet->peer->editedPathNetworks().size();
    m_layout->network->acceptChanges();
    const QByteArray sent = m_fleet->editedNetworkAfter(before);
    // Compared as trees, because the expected text is indented differently from what the writer
    // puts out.
    QCOMPARE(tree(sent), tree(expected));
    QCOMPARE(m_layout->network->newPathCount(), 0);
}

void TestPathNetwork::writtenLayout()
{
    // The path leaves out direction and width and its node has no id, so the output also shows
    // what is filled in: 1 for each of them. The path's id 3 becomes 1.
    QVERIFY(m_fleet->deliver(Document::PathNetwork,
                             R"(<root><paths><path id="3"><nodes><node><x>1</x><y>2</y></node></nodes></path></paths></root>)"));
    const QByteArray written = m_layout->network->save();
    const QByteArray expected = "<root>\n"
                                " <paths>\n"
                                "  <path width=\"1\" direction=\"1\" id=\"1\">\n"
                                "   <nodes>\n"
                                "    <node id=\"1\">\n"
                                "     <x>1</x>\n"
                                "     <y>2</y>\n"
                                "    </node>\n"
                                "   </nodes>\n"
                                "  </path>\n"
                                " </paths>\n"
                                " <areas/>\n"
                                "</root>\n";
    // Attribute order is free: each line is compared with its attributes sorted and set apart.
    const auto normalised = [](const QByteArray& text) {
        // The leading blank belongs to the match, so removing it leaves the bare tag. A path line
        // comes out as "<path>", a bar, and then direction, id and width in that order, whichever
        // way they were written.
        const QRegularExpression attribute(QStringLiteral(" (\\w+=\"[^\"]*\")"));
        QStringList lines;
        for (QString line : QString::fromUtf8(text).split(QLatin1Char('\n'))) {
            QStringList attributes;
            // The attributes have to be collected before remove() below takes them out of the
            // line.
            for (auto it = attribute.globalMatch(line); it.hasNext();)
                attributes << it.next().captured(1);
            attributes.sort();
            lines << line.remove(attribute) + QLatin1Char('|') + attributes.join(QLatin1Char(' '));
        }
        return lines;
    };
    QCOMPARE(normalised(written), normalised(expected));
}

void TestPathNetwork::writtenGoalPoseReferences()
{
    // Goal poses on both sides of cell and axis boundaries: each node names the lowest id within 0.5 m, each
    // area its goal poses in ascending id, whatever the order of the document.
    QVERIFY(m_fleet->deliver(Document::GoalPoses, R"({"DATA":[{"id":5,"x":1,"y":0},{"id":2,"x":1.3,"y":0},
        {"id":8,"x":-0.1,"y":-0.1},{"id":3,"x":10,"y":10},{"id":4,"x":2.9,"y":2.9}]})"));
    QVERIFY(m_fleet->deliver(Document::PathNetwork, R"(<root><paths><path id="1"><nodes>
        <node><x>1.2</x><y>0</y></node><node><x>0.2</x><y>0.2</y></node><node><x>0.55</x><y>0</y></node>
        <node><x>5</x><y>5</y></node></nodes></path></paths><areas>
        <area><point x="10" y="9"/><point x="11" y="11"/><point x="9" y="11"/></area>
        <area><point x="-1" y="-1"/><point x="3" y="-1"/><point x="3" y="3"/><point x="-1" y="3"/></area>
        </areas></root>)"));
    const int before = m_fleet->peer->editedPathNetworks().size();
    m_layout->network->acceptChanges();
    // Node 1 is within reach of poses 5 and 2 and names 2. Node 2 is about 0.42 m from pose 8,
    // across both axes, and node 3 is 0.45 m from pose 5. Node 4 has none near. Nodes 2 and 3 also
    // lie in area 1 but are inner nodes, so node 1 alone names it.
    const QByteArray expected = R"(<root><paths><path id="1" direction="1" width="1"><nodes>
        <node id="1" navArea="1" posid="2"><x>1.2</x><y>0</y></node>
        <node id="2" posid="8"><x>0.2</x><y>0.2</y></node>
        <node id="3" posid="5"><x>0.55</x><y>0</y></node>
        <node id="4"><x>5</x><y>5</y></node></nodes></path></paths><areas>
        <area id="0"><point x="10" y="9"/><point x="11" y="11"/><point x="9" y="11"/><pose id="3"/></area>
        <area id="1"><point x="-1" y="-1"/><point x="3" y="-1"/><point x="3" y="3"/><point x="-1" y="3"/>
         <pose id="2"/><pose id="4"/><pose id="5"/><pose id="8"/></area>
        </areas></root>)";
    QCOMPARE(tree(m_fleet->editedNetworkAfter(before)), tree(expected));
}

void TestPathNetwork::rejectRebuildsFromTheLastBroadcast()
{
    deliverStart();
    PathNetwork& network = *m_layout->network;
    // Three kinds of edit at once: a path that must come back, a path whose order must turn back,
    // and a drawing that must vanish.
    network.removePath(9);
    path(network, 4)->reverse();
    network.addNode(20, 20);
    QSignalSpy changed(&network, &PathNetwork::networkChanged);
    network.rejectChanges();
    QVERIFY(changed.count() >= 1);
    QCOMPARE(network.paths().keys(), (QList<int>{4, 9}));
    QCOMPARE(positions(*path(network, 4)), QStringLiteral("1:(0,0) 2:(2,0) 3:(4,0)"));
    QCOMPARE(path(network, 9)->pathType(), Path::PathType_TwoWay);
    QCOMPARE(network.newPathCount(), 0);
}

void TestPathNetwork::identicalBytesChangeNothing()
{
    deliverStart();
    // The width is the witness: a rebuild from the same bytes would set it back to 1.
    path(*m_layout->network, 4)->setCorridorWidth(3); // an unsaved edit
    QSignalSpy changed(m_layout->network.get(), &PathNetwork::networkChanged);
    QVERIFY(m_fleet->deliver(Document::GoalPoses, "{}"));
    QVERIFY(m_fleet->deliver(Document::PathNetwork, broadcast));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(path(*m_layout->network, 4)->corridorWidth(), 3.0);
}

void TestPathNetwork::sameNetworkInOtherBytesKeepsTheObjects()
{
    deliverStart();
    PathNode* first = node(*m_layout->network, 4, 0);
    first->setHasUIElement(true);
    QSignalSpy changed(m_layout->network.get(), &PathNetwork::networkChanged);
    QSignalSpy removed(first, &PathNode::removed);
    // Line breaks go, the attributes of path 4 change places and its width is written as 1.0. The
    // bytes differ but the network they describe does not, so no signal may come.
    QByteArray reformatted = broadcast;
    reformatted.replace("\n", "").replace("direction=\"1\" width=\"1\"", "width=\"1.0\" direction=\"1\"");
    QVERIFY(m_fleet->deliver(Document::PathNetwork, reformatted));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(removed.count(), 0);
    // Remembered: a reject now rebuilds from these bytes.
    m_layout->network->rejectChanges();
    QCOMPARE(m_layout->network->paths().keys(), (QList<int>{4, 9}));
}

void TestPathNetwork::broadcastDifferingOnlyInPathTypesIsApplied()
{
    deliverStart();
    // The path tells its own change; the network's set of paths stays.
    QSignalSpy changed(path(*m_layout->network, 9), &Path::pathTypeChanged);
    // Turns path 9 from two-way to express one-way and touches nothing else. A comparison that
    // looked at nodes alone would miss it.
    QByteArray retyped = broadcast;
    retyped.replace("direction=\"2\"", "direction=\"3\"");
    QVERIFY(m_fleet->deliver(Document::PathNetwork, retyped));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(path(*m_layout->network, 9)->pathType(), Path::PathType_OneWayExpress);
}

void TestPathNetwork::unreadableBroadcastKeepsTheLiveNetwork_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("not XML") << QByteArray("<root><paths><path id=\"1\">");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("DOCTYPE") << QByteArray(R"(<?xml version="1.0"?><!DOCTYPE root [<!ENTITY a "aaaaaaaaaa">
        <!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">]><root><paths><path id="1" width="&b;"/></paths></root>)");
    // The length is given because the data starts with a zero byte, at which a plain C string
    // would end: three bytes and the seven of the tag make 10.
    QTest::newRow("binary") << QByteArray("\x00\x01\xff<root/>", 10);
    // The deepest elements stand at 6 + (maxDocumentDepth - 5), one level beyond the limit.
    // documentAtTheDepthLimitIsRead uses one wrapper less and is accepted.
    QTest::newRow("one level too deep") << wrapped(PathNetwork::maxDocumentDepth - 5);
    QTest::newRow("nested 50 000 deep")
        << QByteArray("<pathnetwork>").repeated(50000) + QByteArray("</pathnetwork>").repeated(50000);
}

void TestPathNetwork::unreadableBroadcastKeepsTheLiveNetwork()
{
    QFETCH(QByteArray, bytes);
    deliverStart();
    PathNetwork& network = *m_layout->network;
    NavAreaContainer& areas = *NavAreaContainer::singleton();
    // Unsaved edits in both containers, a removed path and an area being drawn, show that a
    // refused document neither replaces nor resets anything. The drawn area is not counted in
    // areaList, so that stays at 1.
    network.removePath(9);
    areas.createNewArea();
    QSignalSpy changed(&network, &PathNetwork::networkChanged);
    QSignalSpy areasChanged(&areas, &NavAreaContainer::areasChanged);
    QVERIFY(m_fleet->deliver(Document::PathNetwork, bytes));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(areasChanged.count(), 0);
    QCOMPARE(network.paths().keys(), (QList<int>{4}));
    QCOMPARE(areas.areaList().size(), 1);
    QVERIFY(areas.newArea());
    // Cancel still goes back to the last readable broadcast.
    network.rejectChanges();
    areas.rejectChanges();
    QCOMPARE(network.paths().keys(), (QList<int>{4, 9}));
    QCOMPARE(areas.areaList().size(), 1);
}

void TestPathNetwork::documentAtTheDepthLimitIsRead()
{
    // Puts the deepest elements at exactly maxDocumentDepth. Paths and areas are both checked, as
    // each container takes its part from the same document.
    QVERIFY(m_fleet->deliver(Document::PathNetwork, wrapped(PathNetwork::maxDocumentDepth - 6)));
    QCOMPARE(m_layout->network->paths().keys(), (QList<int>{4, 9}));
    QCOMPARE(positions(*path(*m_layout->network, 9)), QStringLiteral("1:(4,0) 2:(4,3)"));
    QCOMPARE(NavAreaContainer::singleton()->areaList().size(), 1);
}

void TestPathNetwork::resendKeepsTheObjectsOfWhatStays()
{
    deliverStart();
    PathNetwork& network = *m_layout->network;
    Path* four = path(network, 4);
    // Copied before the resend, so the old pointers are still at hand when the path's own list has
    // become shorter.
    const QList<PathNode*> fourNodes = four->nodeList();
    fourNodes.first()->setHasUIElement(true);
    QSignalSpy moved(fourNodes.at(1), &PathNode::positionChanged);
    QSignalSpy stayedStill(fourNodes.at(0), &PathNode::positionChanged);
    QSignalSpy removedFromFour(fourNodes.at(2), &PathNode::removed);
    QSignalSpy removedFromNine(node(network, 9, 0), &PathNode::removed);
    QSignalSpy changed(&network, &PathNetwork::networkChanged);

    // Path 4 loses its last node and moves its middle one, path 9 goes, path 12 comes.
    QByteArray resent = broadcast;
    resent.replace("<node id=\"2\"><x>2</x><y>0</y></node>", "<node id=\"2\"><x>2.5</x><y>0</y></node>");
    resent.replace("<node id=\"3\"><x>4</x><y>0</y></node>", "");
    // Paths are matched by id. The same nodes under another id are therefore a new path, and the
    // nodes of the old one report their removal.
    resent.replace("<path id=\"9\"", "<path id=\"12\"");
    QVERIFY(m_fleet->deliver(Document::PathNetwork, resent));

    QVERIFY(changed.count() >= 1);
    QCOMPARE(network.paths().keys(), (QList<int>{4, 12}));
    QCOMPARE(path(network, 4), four);
    // The same two objects in the same order: the moved node was changed in place and not
    // replaced, so what hangs on it, such as its UI mark, stays valid.
    QCOMPARE(four->nodeList(), fourNodes.mid(0, 2));
    QCOMPARE(positions(*four), QStringLiteral("1:(0,0) 2:(2.5,0)"));
    QCOMPARE(moved.count(), 1);
    QCOMPARE(stayedStill.count(), 0);
    QVERIFY(fourNodes.first()->hasUIElement());
    QCOMPARE(removedFromFour.count(), 1);
    QCOMPARE(removedFromNine.count(), 1);
    QCOMPARE(path(network, 12)->pathType(), Path::PathType_TwoWay);
    QCOMPARE(path(network, 12)->parent(), &network);
}

void TestPathNetwork::rejectKeepsTheObjectsOfWhatWasNotEdited()
{
    deliverStart();
    PathNetwork& network = *m_layout->network;
    Path* nine = path(network, 9);
    PathNode* untouched = node(network, 9, 0);
    // Just path 4 is edited, so going back must repair that path and leave the objects of path 9
    // alone.
    node(network, 4, 1)->setPosition(QPointF(7, 7));
    network.rejectChanges();
    QCOMPARE(path(network, 9), nine);
    QCOMPARE(node(network, 9, 0), untouched);
    QCOMPARE(positions(*path(network, 4)), QStringLiteral("1:(0,0) 2:(2,0) 3:(4,0)"));
}

void TestPathNetwork::broadcastDuringAGoalPoseDrag()
{
    deliverStart();
    Pose* pose = m_layout->goalPoses->findGoalPose(1)->pose();
    // From here on the drag holds a node that the next broadcast deletes, so the moves that follow
    // must not touch it.
    pose->startMove(); // grabs the end node of path 9
    // Path 9 goes, with the grabbed node; path 10 brings a node near where it was.
    QByteArray moved = broadcast;
    moved.replace("<x>4</x><y>3</y>", "<x>4.2</x><y>3</y>").replace("<path id=\"9\"", "<path id=\"10\"");
    QVERIFY(m_fleet->deliver(Document::PathNetwork, moved));
    // The pose goes to (5,3), 0.8 m from the new node at (4.2,3), so the drop leaves that node
    // where it is.
    pose->setPose(5, 3, 0);
    pose->endMove(); // snaps nodes near the drop only
    QCOMPARE(positions(*path(*m_layout->network, 10)), QStringLiteral("1:(4,0) 2:(4.2,3)"));
    pose->startMove();
    // The second drag starts with no node in reach but ends about 0.14 m from (4.2,3), so now the
    // drop pulls the node to the pose.
    pose->setPose(4.1, 3.1, 0);
    pose->endMove();
    QCOMPARE(positions(*path(*m_layout->network, 10)), QStringLiteral("1:(4,0) 2:(4.1,3.1)"));
}

void TestPathNetwork::broadcastEndsTheDrawing()
{
    deliverStart();
    m_layout->network->addNode(20, 20);
    QCOMPARE(m_layout->network->newPathCount(), 1);
    QByteArray other = broadcast;
    // The bytes must differ from the live ones, because an identical broadcast is passed over and
    // would leave the drawing open.
    other.replace("<x>2</x>", "<x>2.5</x>");
    QVERIFY(m_fleet->deliver(Document::PathNetwork, other));
    QCOMPARE(m_layout->network->newPathCount(), 0);
    // Adding a node after the broadcast has to start a new drawing, not carry on the discarded
    // one: two broadcast paths and the new one make 3.
    m_layout->network->addNode(30, 30);
    QCOMPARE(m_layout->network->newPathCount(), 1);
    QCOMPARE(m_layout->network->paths().size(), 3);
}

void TestPathNetwork::largeRebroadcastWithOneNodeMovedMovesThatNodeOnly()
{
    const int count = 2000;
    PathNetwork& network = *m_layout->network;
    QVERIFY(m_fleet->deliver(Document::PathNetwork, largeNetwork(count)));
    QTRY_COMPARE(network.paths().size(), count);
    const QList<Path*> paths = network.paths().values();
    const QList<PathNode*> nodes = allNodes(network);
    PathNode* moved = node(network, 700, 1);
    // A spy for each of the 4000 nodes shows that the others stay silent. The spies are held
    // through shared pointers because a QSignalSpy cannot be copied into a list.
    QList<QSharedPointer<QSignalSpy>> positionSpies;
    for (PathNode* each : nodes)
        positionSpies << QSharedPointer<QSignalSpy>::create(each, &PathNode::positionChanged);
    QSignalSpy changed(&network, &PathNetwork::networkChanged);
    QSignalSpy nodesChanged(path(network, 700), &Path::nodesChanged);

    QVERIFY(m_fleet->deliver(Document::PathNetwork, largeNetwork(count, 700, 0.5)));
    const int movedIndex = nodes.indexOf(moved);
    // The document is read in the background, so the moved node's own signal is what tells that it
    // has been applied.
    QVERIFY(positionSpies.at(movedIndex)->wait());

    // The second node of path 700 stood at x = 2 * 700 = 1400 and was shifted by 0.5.
    QCOMPARE(moved->position(), QPointF(1400.5, 1));
    QCOMPARE(network.paths().values(), paths);
    QCOMPARE(allNodes(network), nodes);
    for (int i = 0; i < nodes.size(); ++i)
        QCOMPARE(positionSpies.at(i)->count(), i == movedIndex ? 1 : 0);
    // A moved node is news for that node alone. Neither the set of paths nor the path's list of
    // nodes has changed, so these signals must stay out.
    QCOMPARE(changed.count(), 0);
    QCOMPARE(nodesChanged.count(), 0);
}

void TestPathNetwork::newerDocumentWhileOneIsReadWins_data()
{
    // The rows cover a newer document that is read at once, one that is itself read in the
    // background, and one that brings back the bytes already live. An empty list of ids means that
    // the paths are counted instead.
    QTest::addColumn<QByteArray>("newer");
    QTest::addColumn<QList<int>>("ids");
    QTest::newRow("small newer") << QByteArray(broadcast).replace("<path id=\"9\"", "<path id=\"10\"")
                                 << QList<int>{4, 10};
    QTest::newRow("large newer") << largeNetwork(1500) << QList<int>{};
    QTest::newRow("the live one again") << QByteArray() << QList<int>{4, 9};
}

void TestPathNetwork::newerDocumentWhileOneIsReadWins()
{
    QFETCH(QByteArray, newer);
    QFETCH(QList<int>, ids);
    deliverStart();
    if (newer.isEmpty())
        newer = broadcast;
    const QByteArray older = largeNetwork(1000);
    bool olderRead = false;
    bool newerRead = false;
    // Network and areas share one loader. Watching its signal tells when the older document has
    // been read, which is the moment a late result could overwrite the newer one.
    const QMetaObject::Connection watch = connect(PathNetworkLoader::shared().get(), &PathNetworkLoader::documentRead, this,
            [&](const QByteArray& bytes) {
                olderRead = olderRead || bytes == older;
                newerRead = newerRead || bytes == newer;
            });
    // Both containers get the older document and then the newer one without returning to the event
    // loop, so the older one is overtaken while it is still under way.
    m_layout->network->setNetwork(older);
    NavAreaContainer::singleton()->setAreas(older);
    m_layout->network->setNetwork(newer);
    NavAreaContainer::singleton()->setAreas(newer);
    // The older document is read last or before the newer one; once both are read, nothing older can follow.
    QTRY_VERIFY(olderRead && (newerRead || newer == broadcast));
    // The large newer document may be applied a little later, so its row waits. The other two must
    // already be in place.
    if (ids.isEmpty())
        QTRY_COMPARE(m_layout->network->paths().size(), 1500);
    else
        QCOMPARE(m_layout->network->paths().keys(), ids);
    // The generated documents hold no areas, while the broadcast has one, so the areas too must
    // match the newer document.
    QCOMPARE(NavAreaContainer::singleton()->areaList().size(), newer.contains("<area") ? 1 : 0);
    // The lambda writes to local variables of this function, and the test object it is bound to
    // lives on, so the connection must end here.
    disconnect(watch);
}

void TestPathNetwork::hugeDocumentIsCapped_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<int>("copies");
    QTest::addColumn<int>("taken");
    // The cap counts nodes as well as paths: 10000 paths of two nodes hold 20000 nodes, and of the
    // empty paths 20000 are taken. In the last row the three small paths stay although the path
    // after them is refused.
    QTest::newRow("many two-node paths")
        << QByteArray("<path id=\"%1\"><nodes><node><x>1</x><y>2</y></node><node><x>3</x><y>4</y></node></nodes></path>")
        << 30000 << 10000;
    QTest::newRow("many empty paths") << QByteArray("<path id=\"%1\"/>") << 30000 << 20000;
    QTest::newRow("one path beyond the node limit") << QByteArray("<path id=\"%1\"/>") << 3 << 3;
}

void TestPathNetwork::hugeDocumentIsCapped()
{
    QFETCH(QByteArray, path);
    QFETCH(int, copies);
    QFETCH(int, taken);
    // QByteArray has no arg(), so the template is cut in two around its placeholder, whose two
    // characters are skipped, and the id is put between the halves.
    const int split = path.indexOf("%1");
    const QByteArray head = path.left(split);
    const QByteArray tail = path.mid(split + 2);
    QByteArray document = "<root><paths>";
    for (int id = 1; id <= copies; ++id)
        document += head + QByteArray::number(id) + tail;
    // One path of more nodes than the limit, after the others: refused whole.
    document += "<path id=\"0\"><nodes>";
    // The loop runs up to and including the limit and so writes one node too many. The path has id
    // 0, which none of the copies uses, so it can be told apart below.
    for (int i = 0; i <= PathNetwork::maxDocumentNodes; ++i)
        document += "<node/>";
    document += "</nodes></path></paths></root>";
    // Mutes debug messages of the default category while the document is delivered; the rules are
    // reset right after, before a failed check can leave the function.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    const bool delivered = m_fleet->deliver(Document::PathNetwork, document);
    QLoggingCategory::setFilterRules(QString());
    QVERIFY(delivered);
    QTRY_COMPARE_WITH_TIMEOUT(m_layout->network->paths().size(), taken, 60000);
    // Ids count up from 1, so the presence of this id, together with the size, shows that the
    // first paths were kept and the later ones dropped.
    QVERIFY(m_layout->network->paths().contains(taken));
    QVERIFY(!m_layout->network->paths().contains(0));
}

void TestPathNetwork::uniquePathId_data()
{
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<int>("unique");
    // The result is the lowest free id from 1 upwards. Gaps are filled, as 3 between 2 and 4, and
    // an id of 0 takes no part: 0 and 1 give 2.
    QTest::newRow("gap") << QList<int>{1, 2, 4} << 3;
    QTest::newRow("none") << QList<int>{} << 1;
    QTest::newRow("from 2") << QList<int>{2, 3} << 1;
    QTest::newRow("0 and 1") << QList<int>{0, 1} << 2;
}

void TestPathNetwork::uniquePathId()
{
    QFETCH(QList<int>, ids);
    QFETCH(int, unique);
    for (int id : ids)
        m_layout->network->addPath(new Path(id));
    QCOMPARE(m_layout->network->uniquePathId(), unique);
}

void TestPathNetwork::drawingAOneNodePath()
{
    PathNetwork& network = *m_layout->network;
    QSignalSpy newPath(&network, &PathNetwork::newPathChanged);
    QSignalSpy changed(&network, &PathNetwork::networkChanged);
    network.addNode(1, 1);
    QCOMPARE(newPath.count(), 1);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(network.newPathCount(), 1);
    QCOMPARE(network.paths().keys(), (QList<int>{1}));
    // A path of one node has no line, so finishing the drawing throws it away. The drawing signal
    // comes twice more on the way, which makes 3 in all.
    network.acceptNewPath();
    QCOMPARE(newPath.count(), 3);
    QVERIFY(network.paths().isEmpty());
}

void TestPathNetwork::splitFiveNodePath()
{
    PathNetwork& network = *m_layout->network;
    auto* seven = new Path(7);
    seven->addNodes({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}});
    network.addPath(seven);
    PathNode* splitNode = seven->nodeList().at(2);
    QVERIFY(network.splitPathAtNode(splitNode));
    QCOMPARE(positions(*path(network, 1)), QStringLiteral("1:(0,0) 2:(1,0) 3:(2,0)"));
    // The back part keeps the path object, its id and the split node itself, with ids counted from
    // 1 again. The front part goes to a new path with the free id 1 and ends in another node at
    // the same place.
    QCOMPARE(positions(*seven), QStringLiteral("1:(2,0) 2:(3,0) 3:(4,0)"));
    QCOMPARE(seven->nodeList().first(), splitNode);
    // The first node has nothing before it to split off, so the call is refused.
    QVERIFY(!network.splitPathAtNode(seven->nodeList().first()));
}

void TestPathNetwork::join_data()
{
    QTest::addColumn<bool>("atA");
    QTest::addColumn<int>("kept");
    QTest::addColumn<QString>("joined");
    // The end nodes are 0.05 m apart and one of them has to go. The node that was asked for stays,
    // and its path keeps its id: 1 with x = 1 from A's side, 2 with x = 1.05 from B's side.
    QTest::newRow("at A's last node") << true << 1 << QStringLiteral("1:(0,0) 2:(1,0) 3:(2,0)");
    QTest::newRow("at B's first node") << false << 2 << QStringLiteral("1:(0,0) 2:(1.05,0) 3:(2,0)");
}

void TestPathNetwork::join()
{
    QFETCH(bool, atA);
    QFETCH(int, kept);
    QFETCH(QString, joined);
    PathNetwork& network = *m_layout->network;
    auto* a = new Path(1);
    a->addNodes({{0, 0}, {1, 0}});
    auto* b = new Path(2);
    b->addNodes({{1.05, 0}, {2, 0}});
    network.addPath(a);
    network.addPath(b);
    QVERIFY(network.joinPathesAtNode(atA ? a->nodeList().last() : b->nodeList().first()));
    QCOMPARE(network.paths().keys(), QList<int>{kept});
    QCOMPARE(positions(*path(network, kept)), joined);
}

void TestPathNetwork::joinRefusals()
{
    PathNetwork& network = *m_layout->network;
    auto* a = new Path(1);
    a->addNodes({{0, 0}, {1, 0}});
    auto* b = new Path(2);
    b->addNodes({{1, 0.05}, {2, 0}});
    auto* c = new Path(3);
    c->addNodes({{3, 0}, {1, 0.02}});
    auto* closed = new Path(4);
    closed->addNodes({{5, 5}, {6, 5}, {5, 5.05}});
    network.addPath(a);
    network.addPath(b);
    network.addPath(c);
    network.addPath(closed);
    // The end of path 1 has the start of path 2 at 0.05 m and the end of path 3 at 0.02 m. With
    // two candidates the join is refused rather than given to the nearer one.
    QVERIFY(!network.joinPathesAtNode(a->nodeList().last()));      // two other paths end there
    QVERIFY(!network.joinPathesAtNode(closed->nodeList().last())); // its own first node
    QCOMPARE(network.paths().size(), 4);
}

void TestPathNetwork::dragGrabsAndDropSnaps()
{
    m_layout->goalPoses->addNewGoalPose(0, 0);
    auto* p = new Path(1);
    // The nodes stand just inside the reach of 0.5 m and exactly on it. The first is grabbed and
    // the second is not, so the limit itself does not count.
    p->addNodes({{0.49, 0}, {0.5, 0}, {9, 9}});
    m_layout->network->addPath(p);
    auto* q = new Path(2);
    q->addNodes({{5.3, 0}, {8, 8}});
    m_layout->network->addPath(q);
    Pose* pose = m_layout->goalPoses->findGoalPose(1)->pose();
    pose->startMove();
    pose->setPose(5, 0, 0);
    QCOMPARE(positions(*p), QStringLiteral("1:(5,0) 2:(0.5,0) 3:(9,9)"));
    // While the pose is moving, a node of another path 0.3 m away is left alone. It is pulled to
    // the pose at endMove, so passing over nodes does not drag them along.
    QCOMPARE(positions(*q), QStringLiteral("1:(5.3,0) 2:(8,8)"));
    pose->endMove();
    QCOMPARE(positions(*q), QStringLiteral("1:(5,0) 2:(8,8)"));
}

void TestPathNetwork::duplicateIdsReplaceTheEarlierPath()
{
    QVERIFY(m_fleet->deliver(Document::PathNetwork, R"(<root><paths>
        <path id="2"><nodes><node><x>1</x><y>1</y></node></nodes></path>
        <path id="2"><nodes><node><x>5</x><y>5</y></node></nodes></path>
        <other><path id="-1"/><path id="3" direction="9"/></other></paths></root>)"));
    // The later of two paths with one id wins, and the path with a negative id is left out. Path 3
    // is read although it sits inside an unknown element and has a direction out of range.
    QCOMPARE(m_layout->network->paths().keys(), (QList<int>{2, 3}));
    QCOMPARE(positions(*path(*m_layout->network, 2)), QStringLiteral("1:(5,5)"));
    QSignalSpy removed(m_layout->network->paths().value(2)->nodeList().first(), &PathNode::removed);
    // Adding a path by hand under a used id replaces the earlier one as well, and the nodes of the
    // replaced path report their removal.
    m_layout->network->addPath(new Path(2));
    QCOMPARE(removed.count(), 1);
}

// Runs with a core application and no GUI, as the tests here make no window or item.
QTEST_GUILESS_MAIN(TestPathNetwork)
#include "tst_pathnetwork.moc"
#include "moc_layouttest_fleet.cpp"
