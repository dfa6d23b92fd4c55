/*
 * Checks how a Path keeps its nodes numbered from 1 while nodes are added, inserted, prepended,
 * reversed and removed, and how a node snaps to what lies near it. Tests file their paths in a
 * fresh PathNetwork and compare order, ids and positions as one text. Some operations keep the
 * node objects and renumber them, others replace them, and the spies on idChanged and removed tell
 * the two apart. A node pointer taken before a rebuilding operation must not be used after it.
 */
#include "GoalPoseContainer.h"
#include "Path.h"
#include "PathNetwork.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Lists the nodes in path order with their ids, so a wrong order and a wrong number both show.
QString positions(const Path& path)
{
    QStringList list;
    for (const PathNode* node : path.nodeList())
        list << QStringLiteral("%1:(%2,%3)").arg(node->id()).arg(node->position().x()).arg(node->position().y());
    return list.join(QLatin1Char(' '));
}

// Adds the nodes before the path joins the network, which thus receives it complete. Callers keep
// a plain pointer and do not delete it.
Path* filedPath(PathNetwork& network, int id, const QList<QPointF>& points)
{
    auto* path = new Path(id);
    path->addNodes(points);
    network.addPath(path);
    return path;
}

} // namespace

// Paths and path nodes: numbering, the rebuilding operations, widths and snapping.
class TestPath : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void nodesAreNumberedInOrder();
    void insertNode_data();
    void insertNode();
    void insertNodeRefusals();
    void corridorWidth_data();
    void corridorWidth();
    void reverseRebuildsTheNodes();
    void splitIsAllowedAtInnerNodesOnly();
    void removingFromATwoNodePathRemovesThePath();
    void prependNodesRenumbers();
    void snap_data();
    void snap();
    void hasLineElementLogsEveryWrite();
    void nodeRelaysTheCorridorWidth();

private:
    std::unique_ptr<GoalPoseContainer> m_goalPoses;
    std::unique_ptr<PathNetwork> m_network;
};

void TestPath::init()
{
    // Made first and dropped last, so that goal poses exist for as long as there are nodes that
    // may look for them when they snap.
    m_goalPoses = std::make_unique<GoalPoseContainer>();
    m_network = std::make_unique<PathNetwork>();
}

void TestPath::cleanup()
{
    m_network.reset();
    m_goalPoses.reset();
}

void TestPath::nodesAreNumberedInOrder()
{
    Path* path = filedPath(*m_network, 1, {});
    path->addNode(0, 0);
    PathNode* second = path->addNode(1, 0);
    PathNode* third = path->addNode(2, 0);
    QCOMPARE(positions(*path), QStringLiteral("1:(0,0) 2:(1,0) 3:(2,0)"));
    QSignalSpy firstIds(path->nodeList().first(), &PathNode::idChanged);
    QSignalSpy thirdIds(third, &PathNode::idChanged);
    QSignalSpy removed(second, &PathNode::removed);
    QSignalSpy counts(path, &Path::countChanged);
    path->removeNode(second);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(positions(*path), QStringLiteral("1:(0,0) 2:(2,0)"));
    // The first node reports its id as well although it stays 1, so a listener cannot take the
    // signal as proof of a new number.
    QCOMPARE(firstIds.count(), 1);
    QCOMPARE(thirdIds.count(), 1);
    QCOMPARE(counts.takeFirst().at(0).toInt(), 2);
    // find() takes the id, which starts at 1, and indexOf() gives the position from 0, so the same
    // node answers to 2 and 1.
    QCOMPARE(path->find(2), third);
    QCOMPARE(path->indexOf(third), 1);
}

// The new node lies halfway to the next one: between (2,2) and (4,0) that is (3,1). The last node
// has no next one, so the new node goes before it, halfway from its predecessor, and the last
// node's id moves up from 3 to 4.
void TestPath::insertNode_data()
{
    QTest::addColumn<QList<QPointF>>("points");
    QTest::addColumn<int>("at");
    QTest::addColumn<QPointF>("inserted");
    QTest::addColumn<int>("insertedId");
    QTest::addColumn<QString>("after");
    QTest::newRow("after the first node") << QList<QPointF>{{0, 0}, {2, 0}} << 0 << QPointF(1, 0) << 2
                                          << QStringLiteral("1:(0,0) 2:(1,0) 3:(2,0)");
    QTest::newRow("at the last node") << QList<QPointF>{{0, 0}, {2, 0}, {4, 0}} << 2 << QPointF(3, 0) << 3
                                      << QStringLiteral("1:(0,0) 2:(2,0) 3:(3,0) 4:(4,0)");
    QTest::newRow("inner node") << QList<QPointF>{{0, 0}, {2, 2}, {4, 0}} << 1 << QPointF(3, 1) << 3
                                << QStringLiteral("1:(0,0) 2:(2,2) 3:(3,1) 4:(4,0)");
}

void TestPath::insertNode()
{
    QFETCH(QList<QPointF>, points);
    QFETCH(int, at);
    QFETCH(QPointF, inserted);
    QFETCH(int, insertedId);
    QFETCH(QString, after);
    Path* path = filedPath(*m_network, 1, points);
    QSignalSpy oldRemoved(path->nodeList().last(), &PathNode::removed);
    // The argument is fetched in the call itself, because insertion replaces the nodes and an
    // earlier pointer would not outlive it.
    PathNode* node = path->insertNode(path->nodeList().at(at));
    QVERIFY(node);
    QCOMPARE(node->position(), inserted);
    QCOMPARE(node->id(), insertedId);
    QCOMPARE(positions(*path), after);
    QCOMPARE(oldRemoved.count(), 1); // every node object is new
}

void TestPath::insertNodeRefusals()
{
    Path* single = filedPath(*m_network, 1, {{0, 0}});
    Path* other = filedPath(*m_network, 2, {{0, 0}, {1, 1}});
    // A lone node has no neighbour to be halfway to, so the result is null.
    QVERIFY(!single->insertNode(single->nodeList().first()));
    // The foreign node has the same id and position as the first node of this path, so membership
    // goes by the object itself.
    QVERIFY(!other->insertNode(single->nodeList().first()));
    QCOMPARE(other->count(), 2);
}

// A new path is 1.0 wide. The limit of 0.8 is itself refused, and a refused width leaves both
// value and signal alone. NaN has a row of its own because every ordered comparison with it is
// false, so a check for "too small" would let it pass.
void TestPath::corridorWidth_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("stored");
    QTest::addColumn<int>("signalCount");
    QTest::newRow("minimum refused") << 0.8 << 1.0 << 0;
    QTest::newRow("above minimum") << 0.81 << 0.81 << 1;
    QTest::newRow("same") << 1.0 << 1.0 << 0;
    QTest::newRow("not a number") << qQNaN() << 1.0 << 0;
    QTest::newRow("negative") << -2.0 << 1.0 << 0;
}

void TestPath::corridorWidth()
{
    QFETCH(double, width);
    QFETCH(double, stored);
    QFETCH(int, signalCount);
    Path* path = filedPath(*m_network, 1, {});
    QSignalSpy spy(path, &Path::corridorWidthChanged);
    path->setCorridorWidth(width);
    QCOMPARE(path->corridorWidth(), stored);
    QCOMPARE(spy.count(), signalCount);
}

// The nodes are replaced and numbered afresh, but type and width belong to the path and must
// survive the rebuilding.
void TestPath::reverseRebuildsTheNodes()
{
    Path* path = filedPath(*m_network, 1, {{0, 0}, {1, 0}, {2, 0}});
    path->setPathType(Path::PathType_TwoWay);
    path->setCorridorWidth(1.5);
    QSignalSpy removed(path->nodeList().first(), &PathNode::removed);
    path->reverse();
    QCOMPARE(positions(*path), QStringLiteral("1:(2,0) 2:(1,0) 3:(0,0)"));
    QCOMPARE(removed.count(), 1);
    QCOMPARE(path->pathType(), Path::PathType_TwoWay);
    QCOMPARE(path->corridorWidth(), 1.5);

    Path* empty = filedPath(*m_network, 2, {});
    QSignalSpy changes(empty, &Path::pathChanged);
    // With nothing to turn round, the path stays silent.
    empty->reverse();
    QCOMPARE(changes.count(), 0);
}

// Both parts of a split need a stretch of their own, so the ends are refused, and a path of two
// nodes has no place to split. A node of another path is refused as well.
void TestPath::splitIsAllowedAtInnerNodesOnly()
{
    Path* path = filedPath(*m_network, 1, {{0, 0}, {1, 0}, {2, 0}});
    Path* shortPath = filedPath(*m_network, 2, {{0, 0}, {1, 0}});
    QVERIFY(!path->isSplitAllowedAt(path->nodeList().at(0)));
    QVERIFY(path->isSplitAllowedAt(path->nodeList().at(1)));
    QVERIFY(!path->isSplitAllowedAt(path->nodeList().at(2)));
    QVERIFY(!shortPath->isSplitAllowedAt(shortPath->nodeList().at(0)));
    QVERIFY(!shortPath->isSplitAllowedAt(shortPath->nodeList().at(1)));
    QVERIFY(!path->isSplitAllowedAt(shortPath->nodeList().at(0)));
}

void TestPath::removingFromATwoNodePathRemovesThePath()
{
    Path* path = filedPath(*m_network, 3, {{0, 0}, {1, 0}});
    PathNode* last = path->nodeList().last();
    QSignalSpy lastRemoved(last, &PathNode::removed);
    QSignalSpy changes(path, &Path::pathChanged);
    // One node would be left, which makes no path, so the whole path leaves the network at once
    // while its objects live on for a moment.
    path->removeNode(path->nodeList().first());
    QVERIFY(m_network->paths().isEmpty());
    QCOMPARE(path->nodes().size(), 1); // still answers until the event loop runs
    QCOMPARE(changes.count(), 0);
    // The remaining node announces its removal only when the event loop runs, which this wait lets
    // happen. Neither path nor last is used after it.
    QVERIFY(lastRemoved.wait());
}

// Points are put in front one by one, so (1,0) goes first and (2,0) ends up before it. The old
// first node goes from id 1 to 3 with a single signal, not one for each added point.
void TestPath::prependNodesRenumbers()
{
    Path* path = filedPath(*m_network, 1, {{5, 0}, {6, 0}});
    QSignalSpy ids(path->nodeList().first(), &PathNode::idChanged);
    path->prependNodes({{1, 0}, {2, 0}});
    QCOMPARE(positions(*path), QStringLiteral("1:(2,0) 2:(1,0) 3:(5,0) 4:(6,0)"));
    QCOMPARE(ids.count(), 1);
}

// Goal poses are tried before nodes. Dropped at (0.4,0) the node goes to the pose 0.4 away, not to
// the node 0.1 away. A distance of exactly 0.5 is out of reach. From (0.5,0.4) the pose is about
// 0.64 away, so the node at 0.4 is taken.
void TestPath::snap_data()
{
    QTest::addColumn<QPointF>("dropped");
    QTest::addColumn<QPointF>("snapped");
    // Goal pose 1 at (0, 0); another path's node at (0.5, 0).
    QTest::newRow("goal pose wins over a closer node") << QPointF(0.4, 0) << QPointF(0, 0);
    QTest::newRow("exactly 0.5 from the goal pose") << QPointF(0, 0.5) << QPointF(0, 0.5);
    QTest::newRow("node when no goal pose is in reach") << QPointF(0.5, 0.4) << QPointF(0.5, 0);
    QTest::newRow("nothing in reach") << QPointF(3, 3) << QPointF(3, 3);
}

void TestPath::snap()
{
    QFETCH(QPointF, dropped);
    QFETCH(QPointF, snapped);
    m_goalPoses->addNewGoalPose(0, 0);
    // Snapping targets lie on this path, while the moving node belongs to the next one, whose
    // other node at (9,9) is too far off to matter.
    filedPath(*m_network, 1, {{0.5, 0}, {0.5, 5}});
    Path* path = filedPath(*m_network, 2, {{3, 3}, {9, 9}});
    PathNode* node = path->nodeList().first();
    node->setPosition(dropped);
    node->snap();
    QCOMPARE(node->position(), snapped);
}

void TestPath::hasLineElementLogsEveryWrite()
{
    Path* path = filedPath(*m_network, 1, {{0, 0}});
    PathNode* node = path->nodeList().first();
    QSignalSpy spy(node, &PathNode::hasLineElementChanged);
    // Must come before the write, and fails the test if the message does not appear. The doubled
    // spaces arise because qDebug() puts a space between its parts.
    QTest::ignoreMessage(QtDebugMsg, "setHasLineElement -  false  id: 1");
    node->setHasLineElement(false);
    // The value was false already, so the write is logged but not signalled.
    QCOMPARE(spy.count(), 0);
}

// The width is stored in the path, yet a listener on the node alone hears of the change and gets
// the new value with it.
void TestPath::nodeRelaysTheCorridorWidth()
{
    Path* path = filedPath(*m_network, 1, {{0, 0}});
    QSignalSpy spy(path->nodeList().first(), &PathNode::corridorWidthChanged);
    path->setCorridorWidth(2.5);
    QCOMPARE(spy.takeFirst().at(0).toDouble(), 2.5);
}

// Creates a core application without a GUI, which is enough for the event loop that the delayed
// removal needs.
QTEST_GUILESS_MAIN(TestPath)
#include "tst_path.moc"
