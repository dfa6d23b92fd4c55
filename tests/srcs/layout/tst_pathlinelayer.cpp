/*
 * Checks a map layer that draws a path's consecutive nodes as line items, with real items in an
 * offscreen or shown window. Lines come about in two ways: a test builds free paths and hands
 * their node pairs to the layer through addLines, or it sets a PathNetwork that was filled from
 * XML and lets the layer make the lines. The tests then change nodes, paths, the selection or the
 * dragged node and read the outcome back from the child items of the resting and the live layer. A
 * fresh window, layer and live layer are set up for each test, and cleanup takes them down in a
 * fixed order.
 */
#include "Path.h"
#include "PathLineItem.h"
#include "PathLineLayer.h"
#include "PathNetwork.h"
#include "PathNode.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSGNode>
#include <QtTest>

#include <memory>

namespace {

// Paths of `nodes` nodes each along the x axis, one above the other; the second node of the first path at
// `secondX`, and the last path left out unless `lastPath`.
QByteArray networkDocument(int paths, int nodes, qreal secondX, bool lastPath = true)
{
    QString text = QStringLiteral("<root><paths>");
    // Path p lies at y = p and node n at x = n, so networkDocument(2, 3, 2.5) gives path 1 the
    // points (1,1), (2.5,1), (3,1) and path 2 the points (1,2), (2,2), (3,2). Two documents that
    // differ in secondX alone therefore differ in a single node.
    for (int p = 1; p <= paths - (lastPath ? 0 : 1); ++p) {
        text += QStringLiteral(R"(<path id="%1" direction="1" width="1"><nodes>)").arg(p);
        for (int n = 1; n <= nodes; ++n) {
            const qreal x = p == 1 && n == 2 ? secondX : n;
            text += QStringLiteral("<node id=\"%1\"><x>%2</x><y>%3</y></node>").arg(n).arg(x).arg(p);
        }
        text += QStringLiteral("</nodes></path>");
    }
    return (text + QStringLiteral("</paths><areas/></root>")).toUtf8();
}

// A line whose scene-graph nodes a test counts: drawn on the test's thread, which the software renderer shares.
class DrawnLine : public PathLineItem
{
public:
    using PathLineItem::PathLineItem;

    // Draws into a root of its own instead of the window's scene graph, so the count holds just
    // what this one call of draw() adds directly under the root.
    int drawnNodes() const
    {
        QSGNode root;
        draw(root);
        return root.childCount();
    }
};

} // namespace

// The map layer of the path network's lines: an item per pair of consecutive nodes, along its nodes, as wide as
// the corridor while corridors show, gone with either node, and in the live layer while one of its nodes is dragged.
// The lines of a network's paths are made by the layer itself, and kept by a rebroadcast that keeps their nodes.
class TestPathLineLayer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void lineLiesAlongItsNodes();
    void lineFollowsAMovedNode();
    void lineIsAsWideAsTheCorridorWhileCorridorsShow_data();
    void lineIsAsWideAsTheCorridorWhileCorridorsShow();
    void farNodesLineDrawsFewNodes_data();
    void farNodesLineDrawsFewNodes();
    void lineEndingAtANodeIsMadeOnce();
    void removedStartTakesTheLineAndFreesTheEnd();
    void nodesRemovedInEitherOrderTakeTheLine_data();
    void nodesRemovedInEitherOrderTakeTheLine();
    void draggedNodesLinesAreLive_data();
    void draggedNodesLinesAreLive();
    void selectedPathsLinesLieAbove();
    void networkGivesEveryPairALine();
    void rebroadcastKeepsTheLineObjects_data();
    void rebroadcastKeepsTheLineObjects();
    void removedPathTakesItsLines();
    void pathGrownByAnEditGetsItsNewLine();
    void largeNetworksLinesAllCome();
    void nodesOutliveTheirLines();

private:
    Path* makePath(const QList<QPointF>& points);
    // Needed for paths from makePath, which belong to no network. Tests that use followNetwork
    // leave it out, because there the layer finds the pairs itself.
    void addLines(Path* path);
    QList<PathLineItem*> linesIn(QQuickItem* layer) const;
    PathNetwork& followNetwork(const QByteArray& document);

    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<PathNetwork> m_network;
    // Both items are children of the window's content item and are deleted with it, so these
    // pointers dangle once m_window is reset.
    PathLineLayer* m_layer = nullptr;
    QQuickItem* m_live = nullptr;
    QList<Path*> m_paths;
};

void TestPathLineLayer::initTestCase()
{
    // A shown window draws without a graphics card.
    QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
}

void TestPathLineLayer::init()
{
    m_window = std::make_unique<QQuickWindow>();
    m_layer = new PathLineLayer(m_window->contentItem());
    m_live = new QQuickItem(m_window->contentItem());
    m_layer->setLiveLayer(m_live);
}

// The free paths go while the layer still stands, so lines lose their nodes first;
// nodesOutliveTheirLines covers the opposite order. The network goes after the window, because the
// layer still refers to it until then.
void TestPathLineLayer::cleanup()
{
    qDeleteAll(m_paths);
    m_paths.clear();
    m_window.reset();
    m_network.reset();
}

// The network is filled before the layer gets it, so the layer has to take up paths that already
// exist. The reference stays valid until cleanup.
PathNetwork& TestPathLineLayer::followNetwork(const QByteArray& document)
{
    m_network = std::make_unique<PathNetwork>();
    m_network->setNetwork(document);
    m_layer->setNetwork(m_network.get());
    return *m_network;
}

// The path has no parent, so m_paths owns it until cleanup. Ids count up from 1 within a test.
Path* TestPathLineLayer::makePath(const QList<QPointF>& points)
{
    auto* path = new Path(m_paths.size() + 1, nullptr);
    path->addNodes(points);
    m_paths << path;
    return path;
}

void TestPathLineLayer::addLines(Path* path)
{
    const QList<PathNode*>& nodes = path->nodeList();
    for (int i = 1; i < nodes.size(); ++i)
        m_layer->addLine(nodes.at(i - 1), nodes.at(i));
}

// Looks at direct children alone, in the layer's child order. The live layer is a sibling of the
// resting one, so a line is found in one of the two at a time.
QList<PathLineItem*> TestPathLineLayer::linesIn(QQuickItem* layer) const
{
    QList<PathLineItem*> lines;
    for (QQuickItem* child : layer->childItems()) {
        if (auto* line = qobject_cast<PathLineItem*>(child))
            lines << line;
    }
    return lines;
}

void TestPathLineLayer::lineLiesAlongItsNodes()
{
    // The nodes are 3 m apart at 100 pixels to the metre, hence the width of 300. In the scene y
    // points down, so the way from (100,-100) to (100,200) is a turn of 90 degrees.
    addLines(makePath({{1, 1}, {1, -2}}));
    const QList<PathLineItem*> lines = linesIn(m_layer);
    QCOMPARE(lines.size(), 1);
    PathLineItem* line = lines.first();
    QCOMPARE(line->objectName(), QStringLiteral("line"));
    QCOMPARE(line->width(), 300.0);
    QCOMPARE(line->height(), 20.0);
    QCOMPARE(line->rotation(), 90.0);
    // Turned about its centre, which is the middle between the nodes.
    QCOMPARE(line->mapToItem(m_layer, QPointF(0, 10)), QPointF(100, -100));
    QCOMPARE(line->mapToItem(m_layer, QPointF(300, 10)), QPointF(100, 200));
    // The strip leaves 20 pixels free at each end of the bar: 300 - 2 * 20 = 260.
    QCOMPARE(line->stripRect(), QRectF(20, 0, 260, 20));
}

void TestPathLineLayer::lineFollowsAMovedNode()
{
    Path* path = makePath({{0, 0}, {2, 0}});
    addLines(path);
    PathLineItem* line = linesIn(m_layer).first();
    // The end node swings from east to north and further out, so length and angle must both be
    // worked out again: 2 m at 0 degrees become 3 m at -90.
    path->nodeList().at(1)->setPosition(QPointF(0, 3));
    QCOMPARE(line->width(), 300.0);
    QCOMPARE(line->rotation(), -90.0);
    QCOMPARE(line->mapToItem(m_layer, QPointF(300, 10)), QPointF(0, -300));
}

void TestPathLineLayer::lineIsAsWideAsTheCorridorWhileCorridorsShow_data()
{
    QTest::addColumn<bool>("shown");
    QTest::addColumn<qreal>("height");
    QTest::addColumn<qreal>("stripHeight");
    QTest::newRow("plain") << false << 20.0 << 20.0;
    QTest::newRow("corridor") << true << 150.0 << 80.0;
}

void TestPathLineLayer::lineIsAsWideAsTheCorridorWhileCorridorsShow()
{
    QFETCH(bool, shown);
    QFETCH(qreal, height);
    QFETCH(qreal, stripHeight);
    Path* path = makePath({{0, 0}, {2, 0}});
    addLines(path);
    PathLineItem* line = linesIn(m_layer).first();
    // The line exists before corridors are shown and before the width changes, so it has to react
    // to both. With corridors shown, 1.5 m give a height of 150 pixels; otherwise the width has no
    // effect and the bar stays at 20.
    m_layer->setCorridorShown(shown);
    path->setCorridorWidth(1.5);
    QCOMPARE(line->height(), height);
    // Both nodes lie on y = 0, so a bar centred on them starts half its height above. A change of
    // width must keep that centre.
    QCOMPARE(line->y(), -height / 2);
    QCOMPARE(line->stripRect().height(), stripHeight);
    QCOMPARE(line->stripRect().center().y(), height / 2);
}

void TestPathLineLayer::farNodesLineDrawsFewNodes_data()
{
    // The strip is cut into pieces up to a limit of 256: 50 m need three pieces of about 20 m,
    // while 1e7 m would need 500000. At 1e307 m the length in pixels overflows a double, and the
    // three nodes of the bar are left.
    QTest::addColumn<qreal>("farX");
    QTest::addColumn<int>("nodes");
    // The bar's three and the strip's pieces, each about 20 m of it.
    QTest::newRow("across a hall") << 50.0 << 3 + 3;
    QTest::newRow("ten thousand kilometres") << 1e7 << 3 + 256;
    QTest::newRow("where a step along it adds nothing") << 1e300 << 3 + 256;
    QTest::newRow("beyond the map's pixels") << 1e307 << 3;
}

void TestPathLineLayer::farNodesLineDrawsFewNodes()
{
    QFETCH(qreal, farX);
    QFETCH(int, nodes);
    m_window->resize(200, 200);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QSignalSpy drawn(m_window.get(), &QQuickWindow::frameSwapped);
    const QList<PathNode*>& ends = makePath({{0, 0}, {farX, 0}})->nodeList();
    // The line is made directly and not through addLine, because the test needs the subclass to
    // reach draw().
    auto* line = new DrawnLine(ends.at(0), ends.at(1), *m_layer);
    QCOMPARE(line->drawnNodes(), nodes);
    // The window's own frame of it comes too.
    QVERIFY(drawn.wait());
}

void TestPathLineLayer::lineEndingAtANodeIsMadeOnce()
{
    Path* path = makePath({{0, 0}, {1, 0}, {2, 0}});
    addLines(path);
    // The second round meets end nodes that already have a line and must add nothing. The mark
    // sits on the end node of a pair, so the path's first node stays without one.
    addLines(path);
    QCOMPARE(linesIn(m_layer).size(), 2);
    QVERIFY(path->nodeList().at(1)->hasLineElement());
    QVERIFY(!path->nodeList().at(0)->hasLineElement());
}

void TestPathLineLayer::removedStartTakesTheLineAndFreesTheEnd()
{
    Path* path = makePath({{0, 0}, {1, 0}, {2, 0}});
    addLines(path);
    PathNode* first = path->nodeList().at(0);
    PathNode* second = path->nodeList().at(1);
    // The first line goes with its start node, and its end node must lose the mark, or no new line
    // could be made to end there. The line left over runs from the second node to the third.
    path->removeNode(first);
    const QList<PathLineItem*> lines = linesIn(m_layer);
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines.first()->n0(), second);
    QVERIFY(!second->hasLineElement());
}

void TestPathLineLayer::nodesRemovedInEitherOrderTakeTheLine_data()
{
    QTest::addColumn<bool>("endFirst");
    QTest::newRow("start first") << false;
    QTest::newRow("end first") << true;
}

void TestPathLineLayer::nodesRemovedInEitherOrderTakeTheLine()
{
    QFETCH(bool, endFirst);
    Path* path = makePath({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
    addLines(path);
    QPointer<PathLineItem> line = linesIn(m_layer).at(1);
    // A copy, because removing nodes changes the list the path itself returns.
    const QList<PathNode*> nodes = path->nodeList();
    // The two inner nodes of four take part in all three lines, so none is left. The watched
    // middle line loses both of its nodes, one after the other, and must cope with the second
    // loss.
    path->removeNodes(endFirst ? QList<PathNode*>{nodes.at(2), nodes.at(1)} : QList<PathNode*>{nodes.at(1), nodes.at(2)});
    QCOMPARE(linesIn(m_layer).size(), 0);
    // The item leaves the layer at once, but the object may be deleted later from the event loop,
    // so this check waits.
    QTRY_VERIFY(!line);
}

void TestPathLineLayer::draggedNodesLinesAreLive_data()
{
    QTest::addColumn<int>("dragged");
    QTest::addColumn<int>("liveLines");
    QTest::newRow("start") << 0 << 1;
    QTest::newRow("middle") << 1 << 2;
    QTest::newRow("end") << 2 << 1;
}

void TestPathLineLayer::draggedNodesLinesAreLive()
{
    QFETCH(int, dragged);
    QFETCH(int, liveLines);
    Path* path = makePath({{0, 0}, {1, 0}, {2, 0}});
    // A line of another path is added first; it must rest throughout. With the two lines of the
    // dragged node's path there are three in all, so dragging the middle node leaves 3 - 2 = 1
    // resting.
    addLines(makePath({{0, 2}, {1, 2}}));
    addLines(path);
    PathNode* node = path->nodeList().at(dragged);
    m_layer->setDraggedNode(node);
    const QList<PathLineItem*> live = linesIn(m_live);
    QCOMPARE(live.size(), liveLines);
    for (PathLineItem* line : live) {
        QVERIFY(line->live());
        QVERIFY(line->n0() == node || line->n1() == node);
    }
    QCOMPARE(linesIn(m_layer).size(), 3 - liveLines);
    for (PathLineItem* line : linesIn(m_layer))
        QVERIFY(!line->live());

    // Without a dragged node the live lines have to move back to the resting layer rather than be
    // lost.
    m_layer->setDraggedNode(nullptr);
    QCOMPARE(linesIn(m_live).size(), 0);
    QCOMPARE(linesIn(m_layer).size(), 3);
}

void TestPathLineLayer::selectedPathsLinesLieAbove()
{
    Path* selected = makePath({{0, 0}, {1, 0}, {2, 0}});
    Path* other = makePath({{0, 2}, {1, 2}});
    addLines(other);
    addLines(selected);
    m_layer->setSelectedPath(selected);
    for (PathLineItem* line : linesIn(m_layer))
        QCOMPARE(line->z(), line->path() == selected ? 1.0 : 0.0);
    // Removing a node must not upset the stacking of what remains: one line of the selected path
    // at 1 and the other path's line at 0.
    selected->removeNode(selected->nodeList().at(0));
    QCOMPARE(linesIn(m_layer).size(), 2);
    for (PathLineItem* line : linesIn(m_layer))
        QCOMPARE(line->z(), line->path() == selected ? 1.0 : 0.0);
    m_layer->setSelectedPath(nullptr);
    for (PathLineItem* line : linesIn(m_layer))
        QCOMPARE(line->z(), 0.0);
}

void TestPathLineLayer::networkGivesEveryPairALine()
{
    PathNetwork& network = followNetwork(networkDocument(2, 3, 2));
    const QList<PathLineItem*> lines = linesIn(m_layer);
    QCOMPARE(lines.size(), 4);
    for (PathLineItem* line : lines) {
        const QList<PathNode*>& nodes = line->path()->nodeList();
        // A line joins direct neighbours in path order, never two nodes further apart or the wrong
        // way round. Two paths of three nodes give 2 * 2 = 4 lines.
        QCOMPARE(nodes.indexOf(line->n1()), nodes.indexOf(line->n0()) + 1);
        QVERIFY(line->n1()->hasLineElement());
    }
    for (const Path* path : network.paths())
        QVERIFY(!path->nodeList().first()->hasLineElement());
}

void TestPathLineLayer::rebroadcastKeepsTheLineObjects_data()
{
    QTest::addColumn<QByteArray>("rebroadcast");
    QTest::addColumn<int>("lines");
    QTest::newRow("one node moved") << networkDocument(2, 3, 2.5) << 4;
    QTest::newRow("a path added") << networkDocument(3, 3, 2) << 6;
}

void TestPathLineLayer::rebroadcastKeepsTheLineObjects()
{
    QFETCH(QByteArray, rebroadcast);
    QFETCH(int, lines);
    PathNetwork& network = followNetwork(networkDocument(2, 3, 2));
    QList<QPointer<PathLineItem>> before;
    for (PathLineItem* line : linesIn(m_layer))
        before << line;
    // This node of path 1 is the one that the "one node moved" row shifts from x = 2 to 2.5. Its
    // old place is kept to tell at the end whether it moved.
    PathNode* second = network.paths().value(1)->nodeList().at(1);
    const QPointF secondPlace = second->position();

    network.setNetwork(rebroadcast);
    QTRY_COMPARE(linesIn(m_layer).size(), lines);
    const QList<PathLineItem*> after = linesIn(m_layer);
    // Guarded pointers show whether an object was deleted, and the search in the new list shows
    // that it is still in the layer.
    for (const QPointer<PathLineItem>& line : before) {
        QVERIFY(line);
        QVERIFY(after.contains(line));
    }
    QCOMPARE(network.paths().value(1)->nodeList().at(1), second);
    // The lines of a moved node follow it: 100 scene pixels to the metre, y down.
    for (PathLineItem* line : after) {
        if (line->n1() == second)
            QCOMPARE(line->mapToItem(m_layer, QPointF(line->width(), line->height() / 2)),
                     QPointF(second->position().x(), -second->position().y()) * 100);
    }
    // The row with 4 lines is the one that moves the node; the row that adds a path, with 6 lines,
    // must leave it in place.
    QCOMPARE(secondPlace != second->position(), lines == 4);
}

void TestPathLineLayer::removedPathTakesItsLines()
{
    PathNetwork& network = followNetwork(networkDocument(3, 3, 2));
    QCOMPARE(linesIn(m_layer).size(), 6);
    QPointer<PathLineItem> gone;
    // The pointer ends up on the last line found of path 3, which the next document leaves out.
    for (PathLineItem* line : linesIn(m_layer)) {
        if (line->path() == network.paths().value(3))
            gone = line;
    }
    QVERIFY(gone);

    network.setNetwork(networkDocument(3, 3, 2, false));
    QCOMPARE(network.paths().size(), 2);
    const QList<PathLineItem*> lines = linesIn(m_layer);
    QCOMPARE(lines.size(), 4);
    QVERIFY(!lines.contains(gone.data()));
    QTRY_VERIFY(!gone);
}

void TestPathLineLayer::pathGrownByAnEditGetsItsNewLine()
{
    PathNetwork& network = followNetwork(networkDocument(1, 2, 2));
    Path* path = network.paths().value(1);
    // The node is added to the path itself, not through a new document, so the layer must follow
    // edits of a path it already shows.
    PathNode* added = path->addNode(5, 5);
    const QList<PathLineItem*> lines = linesIn(m_layer);
    QCOMPARE(lines.size(), 2);
    QVERIFY(std::any_of(lines.begin(), lines.end(), [path, added](const PathLineItem* line) {
        return line->n0() == path->nodeList().at(1) && line->n1() == added;
    }));
}

void TestPathLineLayer::largeNetworksLinesAllCome()
{
    // The slices after the first come before the frames of a shown window.
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    const int paths = 100;
    const int nodes = 100;
    PathNetwork& network = followNetwork(networkDocument(paths, nodes, 2));
    // A document of this size is read away from the main thread.
    QTRY_COMPARE(network.paths().size(), paths);
    // Each path of 100 nodes has 99 pairs, so 9900 lines are expected. They arrive in several
    // steps, hence the long limit.
    QTRY_COMPARE_WITH_TIMEOUT(linesIn(m_layer).size(), paths * (nodes - 1), 60000);
    for (const Path* path : network.paths()) {
        for (int i = 1; i < nodes; ++i)
            QVERIFY(path->nodeList().at(i)->hasLineElement());
    }
}

// The map may go before the network it shows: its nodes then tell their changes to nobody.
void TestPathLineLayer::nodesOutliveTheirLines()
{
    Path* path = makePath({{0, 0}, {1, 0}, {2, 0}});
    addLines(path);
    QPointer<PathLineItem> line = linesIn(m_layer).first();
    // Takes the layer and its lines down while the path still lives. Each change that follows
    // would reach a deleted line if the line had left itself registered with the nodes or the
    // path.
    m_window.reset();
    QVERIFY(!line);

    PathNode* middle = path->nodeList().at(1);
    middle->setPosition(QPointF(5, 5));
    middle->setId(7);
    path->setCorridorWidth(1.5);
    path->setPathType(Path::PathType_TwoWay);
    path->removeNode(middle);
    QCOMPARE(path->count(), 2);
}

QTEST_MAIN(TestPathLineLayer)
#include "tst_pathlinelayer.moc"
