/*
 * Runs a PathNodeLayer in a QQuickWindow that is never shown, against a PathNetwork read from a
 * small XML document. init() builds network, window and layer anew for each test, with the layer
 * still inactive. The tests switch it on, wait for the five markers, then change the network or a
 * property of the layer and look at the marker items again. New markers are waited for with QTRY,
 * while moves, removals and changes of look are checked as soon as the call returns.
 */
#include "Path.h"
#include "PathNetwork.h"
#include "PathNode.h"
#include "PathNodeLayer.h"
#include "PathNodeMarker.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

namespace {

// Five nodes in two paths: path 4 runs along y = 0 through x = 0, secondX and 4, path 9 from (4,0)
// to (4,3). Node ids repeat between the paths, so an id alone does not name a node. The argument
// goes in as text, so "2.5" instead of "2" moves just the middle node of path 4.
QByteArray networkDocument(const QString& secondX)
{
    return QStringLiteral(R"(<root><paths>
  <path id="4" direction="1" width="1"><nodes>
    <node id="1"><x>0</x><y>0</y></node><node id="2"><x>%1</x><y>0</y></node><node id="3"><x>4</x><y>0</y></node>
  </nodes></path>
  <path id="9" direction="2" width="1"><nodes>
    <node id="1"><x>4</x><y>0</y></node><node id="2"><x>4</x><y>3</y></node>
  </nodes></path>
</paths><areas/></root>)")
        .arg(secondX)
        .toUtf8();
}

} // namespace

// The map layer of the path network's nodes: a marker per node while the layer is active, kept while its node
// stays, moved with it and gone with it; the selected node's look, the live layer and the id label.
class TestPathNodeLayer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void markersExistOnlyWhileActive();
    void rebroadcastMovingANodeKeepsItsMarker();
    void markerGoesWithItsNode();
    void pathGainingANodeGetsItsMarker_data();
    void pathGainingANodeGetsItsMarker();
    void selectionGivesTheLookAndOrder_data();
    void selectionGivesTheLookAndOrder();
    void liveNodesAreDrawnInTheLiveLayer();
    void idLabelFollowsTheId();
    void nodesOutliveTheirMarkers();

private:
    // Takes the path's id but the node's place in the list, not its id: node(4, 1) is the node
    // with id 2. Both have to exist in the network, since neither lookup is checked.
    PathNode* node(int path, int index) const;
    QList<PathNodeMarker*> markersIn(QQuickItem* layer) const;

    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<PathNetwork> m_network;
    // Both items belong to the window's content item, so these pointers are valid only until the
    // window is reset.
    PathNodeLayer* m_layer = nullptr;
    QQuickItem* m_live = nullptr;
};

void TestPathNodeLayer::init()
{
    m_network = std::make_unique<PathNetwork>();
    m_network->setNetwork(networkDocument(QStringLiteral("2")));
    // A document that was not read in full stops the test here, before its marker counts could
    // mislead.
    QCOMPARE(m_network->paths().size(), 2);
    m_window = std::make_unique<QQuickWindow>();
    m_layer = new PathNodeLayer(m_window->contentItem());
    m_live = new QQuickItem(m_window->contentItem());
    m_layer->setLiveLayer(m_live);
    m_layer->setNetwork(m_network.get());
}

void TestPathNodeLayer::cleanup()
{
    // The window goes first and takes the layer and its markers with it while the nodes they show
    // still exist.
    m_window.reset();
    m_network.reset();
}

PathNode* TestPathNodeLayer::node(int path, int index) const
{
    return m_network->paths().value(path)->nodeList().at(index);
}

QList<PathNodeMarker*> TestPathNodeLayer::markersIn(QQuickItem* layer) const
{
    QList<PathNodeMarker*> markers;
    for (QQuickItem* child : layer->childItems()) {
        // Looks at direct children only and passes over items of other types, so a marker moved to
        // another layer no longer counts here.
        if (auto* marker = qobject_cast<PathNodeMarker*>(child))
            markers << marker;
    }
    return markers;
}

void TestPathNodeLayer::markersExistOnlyWhileActive()
{
    // The network was set in init(), yet an inactive layer makes no markers for it.
    QVERIFY(markersIn(m_layer).isEmpty());
    QVERIFY(!node(4, 0)->hasUIElement());

    m_layer->setActive(true);
    QTRY_COMPARE(markersIn(m_layer).size(), 5);
    for (PathNodeMarker* marker : markersIn(m_layer)) {
        QCOMPARE(marker->objectName(), QStringLiteral("node"));
        QVERIFY(marker->pathNode()->hasUIElement());
    }

    // Held in a QPointer because the marker leaves the layer at once but is deleted later, when
    // the event loop runs: the checks right after setActive(false) need no wait, the last one
    // does.
    QPointer<PathNodeMarker> marker = m_layer->markerOfNode(node(9, 1));
    m_layer->setActive(false);
    QVERIFY(markersIn(m_layer).isEmpty());
    QVERIFY(!m_layer->markerOfNode(node(9, 1)));
    QVERIFY(!node(9, 1)->hasUIElement());
    QTRY_VERIFY(!marker);
}

void TestPathNodeLayer::rebroadcastMovingANodeKeepsItsMarker()
{
    m_layer->setActive(true);
    QTRY_COMPARE(markersIn(m_layer).size(), 5);
    const QList<PathNodeMarker*> before = markersIn(m_layer);
    PathNodeMarker* moved = m_layer->markerOfNode(node(4, 1));
    // One unit of the network is 100 in the layer, and the marker is 60 wide and centred on its
    // node: x = 2 gives 200 - 30 = 170.
    QCOMPARE(moved->position(), QPointF(200 - 30, -30));

    m_network->setNetwork(networkDocument(QStringLiteral("2.5")));
    QCOMPARE(node(4, 1)->position(), QPointF(2.5, 0));
    // The same pointers in the same order: the second document reused the markers and made none
    // anew, even for the node that moved.
    QCOMPARE(markersIn(m_layer), before);
    QCOMPARE(m_layer->markerOfNode(node(4, 1)), moved);
    QCOMPARE(moved->position(), QPointF(250 - 30, -30));
    QCOMPARE(moved->size(), QSizeF(60, 60));
}

void TestPathNodeLayer::markerGoesWithItsNode()
{
    m_layer->setActive(true);
    QTRY_COMPARE(markersIn(m_layer).size(), 5);
    PathNode* removed = node(4, 1);
    QPointer<PathNodeMarker> marker = m_layer->markerOfNode(removed);
    QSignalSpy dragEnded(m_layer, &PathNodeLayer::dragEnded);
    // Pressed when its node goes: the drag ends all the same.
    m_layer->setPosition(QPointF(100, 200));
    m_layer->setClickable(true);
    // The marker's top left is (170, -30) in the layer, so its centre (30, 30) falls on (200, 0),
    // and on (300, 200) in the scene once the layer has been moved by (100, 200). The button is
    // not released in this test.
    QTest::mousePress(m_window.get(), Qt::LeftButton, {}, marker->mapToScene(QPointF(30, 30)).toPoint());
    QVERIFY(dragEnded.isEmpty());

    m_network->paths().value(4)->removeNode(removed);
    QCOMPARE(markersIn(m_layer).size(), 4);
    QVERIFY(!m_layer->markerOfNode(removed));
    // The end of the drag comes from the removal, as no release was sent, and comes exactly once.
    QCOMPARE(dragEnded.count(), 1);
    QTRY_VERIFY(!marker);
}

// A path can gain a node by an edit of the path itself or by a whole new document; both must lead
// to the same markers.
void TestPathNodeLayer::pathGainingANodeGetsItsMarker_data()
{
    QTest::addColumn<bool>("rebroadcast");
    QTest::newRow("edited") << false;
    QTest::newRow("rebroadcast") << true;
}

void TestPathNodeLayer::pathGainingANodeGetsItsMarker()
{
    QFETCH(bool, rebroadcast);
    m_layer->setActive(true);
    QTRY_COMPARE(markersIn(m_layer).size(), 5);
    const QList<PathNodeMarker*> before = markersIn(m_layer);

    if (rebroadcast) {
        // Only the path's node count changes: no path comes or goes.
        QByteArray document = networkDocument(QStringLiteral("2"));
        // Only the last node of path 9 has y = 3, so the replacement matches once and appends a
        // third node to that path.
        document.replace("<y>3</y></node>", R"(<y>3</y></node><node id="3"><x>5</x><y>3</y></node>)");
        m_network->setNetwork(document);
    } else {
        m_network->paths().value(9)->addNode(5, 3);
    }
    QTRY_COMPARE(m_network->paths().value(9)->count(), 3);
    QTRY_COMPARE(markersIn(m_layer).size(), 6);
    PathNodeMarker* added = m_layer->markerOfNode(node(9, 2));
    QVERIFY(added);
    // The y axis points up in the network and down in the layer: (5, 3) becomes (500, -300), less
    // 30 each way for the centre.
    QCOMPARE(added->position(), QPointF(500 - 30, -300 - 30));
    // The five earlier markers still belong to the nodes they had and stay in the layer.
    for (PathNodeMarker* marker : before) {
        QCOMPARE(m_layer->markerOfNode(marker->pathNode()), marker);
        QCOMPARE(marker->parentItem(), m_layer);
    }
}

void TestPathNodeLayer::selectionGivesTheLookAndOrder_data()
{
    QTest::addColumn<int>("path");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<qreal>("z");
    // The z value goes by path, not by node: every marker of the selected node's path is raised to
    // 1, while only the node itself counts as selected.
    QTest::newRow("the selected node") << 4 << 1 << true << 1.0;
    QTest::newRow("another node of its path") << 4 << 2 << false << 1.0;
    QTest::newRow("a node of another path") << 9 << 0 << false << 0.0;
}

void TestPathNodeLayer::selectionGivesTheLookAndOrder()
{
    QFETCH(int, path);
    QFETCH(int, index);
    QFETCH(bool, selected);
    QFETCH(qreal, z);
    // Selected before the layer is active, so the markers have to take the selection when they are
    // made; the later calls change markers that exist.
    m_layer->setSelectedNode(node(4, 1));
    m_layer->setActive(true);
    QTRY_COMPARE(markersIn(m_layer).size(), 5);
    PathNodeMarker* marker = m_layer->markerOfNode(node(path, index));
    QCOMPARE(marker->selected(), selected);
    QCOMPARE(marker->z(), z);

    m_layer->setSelectedNode(nullptr);
    QVERIFY(!marker->selected());
    QCOMPARE(marker->z(), 0.0);
    m_layer->setSelectedNode(node(path, index));
    QVERIFY(marker->selected());
    QCOMPARE(marker->z(), 1.0);
}

void TestPathNodeLayer::liveNodesAreDrawnInTheLiveLayer()
{
    m_layer->setActive(true);
    QTRY_COMPARE(markersIn(m_layer).size(), 5);
    // Being live moves the existing marker to the other parent item instead of making a second
    // one: of five markers, two go over and three stay.
    m_layer->setLiveNodes({QVariant::fromValue(node(4, 1)), QVariant::fromValue(node(4, 0))});
    QCOMPARE(markersIn(m_live).size(), 2);
    QCOMPARE(markersIn(m_layer).size(), 3);
    QCOMPARE(m_layer->markerOfNode(node(4, 1))->parentItem(), m_live);
    QVERIFY(m_layer->markerOfNode(node(4, 1))->live());
    QVERIFY(!m_layer->markerOfNode(node(4, 2))->live());

    m_layer->setLiveNodes({});
    QVERIFY(markersIn(m_live).isEmpty());
    QCOMPARE(markersIn(m_layer).size(), 5);
    QVERIFY(!m_layer->markerOfNode(node(4, 1))->live());
}

void TestPathNodeLayer::idLabelFollowsTheId()
{
    m_layer->setActive(true);
    QTRY_COMPARE(markersIn(m_layer).size(), 5);
    PathNodeMarker* marker = m_layer->markerOfNode(node(4, 2));
    QCOMPARE(marker->label(), QString());
    m_layer->setIdsShown(true);
    QCOMPARE(marker->label(), QStringLiteral("3"));
    // No call to the layer follows the new id: the marker hears of it from its node while ids are
    // shown.
    node(4, 2)->setId(7);
    QCOMPARE(marker->label(), QStringLiteral("7"));
    m_layer->setIdsShown(false);
    QCOMPARE(marker->label(), QString());
}

// The map may go before the network it shows: its nodes then tell their changes to nobody.
void TestPathNodeLayer::nodesOutliveTheirMarkers()
{
    m_layer->setActive(true);
    QTRY_COMPARE(markersIn(m_layer).size(), 5);
    QPointer<PathNodeMarker> marker = m_layer->markerOfNode(node(4, 1));
    m_window.reset();
    // Checked without a wait, since destroying the window deletes its items directly. m_layer must
    // not be used from here on.
    QVERIFY(!marker);

    // Place, id and removal each cover a change that a marker would have followed; they have to
    // work with none left.
    PathNode* moved = node(4, 1);
    moved->setPosition(QPointF(7, 7));
    moved->setId(9);
    m_network->paths().value(4)->removeNode(moved);
    QCOMPARE(m_network->paths().value(4)->count(), 2);
}

// Windows and Quick items need a GUI application, which this main creates.
QTEST_MAIN(TestPathNodeLayer)
#include "tst_pathnodelayer.moc"
