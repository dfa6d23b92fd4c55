/*
 * Feeds path-network documents through a fleet-server peer and checks the areas that
 * NavAreaContainer builds from them, then edits areas and checks the document that goes back.
 * Expected states are compared as text from describe(), which shows area order, vertex ids and
 * positions at once. The container is a singleton, so a signal spy that is set up after a delivery
 * counts just what follows it. Accepting on the container sends nothing by itself: edited areas
 * leave with the accept of the path network.
 */
#include "layouttest_fleet.h"
#include "layouttest_xml.h"

#include <QLoggingCategory>
#include <QSignalSpy>
#include <QtTest>

using namespace layouttest;

namespace {

// Writes the points in list order and without ids, so the ids seen later are those that the
// container gives out.
QByteArray areaXml(const QList<QPointF>& points)
{
    QByteArray xml = "<area>";
    for (const QPointF& p : points)
        xml += "<point x=\"" + QByteArray::number(p.x()) + "\" y=\"" + QByteArray::number(p.y()) + "\"/>";
    return xml + "</area>";
}

// Both squares contain (1, 1), which the tests of area ids rely on, while the triangle overlaps
// neither.
const QList<QPointF> square = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
const QList<QPointF> bigSquare = {{-1, -1}, {3, -1}, {3, 3}, {-1, 3}};
const QList<QPointF> farTriangle = {{10, 10}, {12, 10}, {11, 12}};

// Puts areas and paths into one document, because the peer sends them together. This lets a test
// change one part and repeat the other.
QByteArray broadcastWith(const QByteArray& areas, const QByteArray& paths = QByteArray())
{
    return "<root><paths>" + paths + "</paths><areas>" + areas + "</areas></root>";
}

// Gives one "id:(x,y)" per vertex, with " | " between areas, and an empty text when there are no
// areas.
QString describe(const NavAreaContainer& container)
{
    QStringList areas;
    for (const NavArea* area : container.areaList()) {
        QStringList points;
        for (const NavAreaPoint* point : area->pointList())
            points << QStringLiteral("%1:(%2,%3)").arg(point->id()).arg(point->position().x()).arg(point->position().y());
        areas << points.join(QLatin1Char(' '));
    }
    return areas.join(QLatin1String(" | "));
}

} // namespace

// Navigation areas from the path-network broadcasts of the fleet-server peer, their edits, and how they
// travel back inside the accepted path-network document.
class TestNavAreaContainer : public LayoutTestCase
{
    Q_OBJECT

private slots:
    void broadcastFillsTheAreas();
    void identicalAreasKeepTheDrawing();
    void resendKeepsTheAreasItRepeats();
    void rejectRebuildsFromTheLastBroadcast();
    void vertexIdsSurviveRemoval();
    void drawingStates();
    void movingAVertexChangesTheArea();
    void areaIdsOfPathEndNodes();
    void editedAreasTravelWithThePathNetwork();
    void ownAcceptSendsNothing();
    void removeAreaOfAnotherList();
    void areaBeyondTheVertexLimitIsDropped();

};

// The area with two points is dropped. In the last area an unreadable or absent coordinate counts
// as 0, so x="a" y="1e1" becomes (0,10) and x="6" alone becomes (6,0). Neither the area's own id
// nor its pose element shows in the vertices, whose ids start at 0.
void TestNavAreaContainer::broadcastFillsTheAreas()
{
    QSignalSpy changed(NavAreaContainer::singleton(), &NavAreaContainer::areasChanged);
    QVERIFY(m_fleet->deliver(Document::PathNetwork,
                             broadcastWith(areaXml(square) + "<area><point x=\"1\" y=\"1\"/><point/></area>"
                                           + "<area id=\"7\"><pose id=\"1\"/><point x=\"a\" y=\"1e1\"/>"
                                             "<point x=\"5\" y=\"5\"/><point x=\"6\"/></area>")));
    QCOMPARE(describe(*NavAreaContainer::singleton()),
             QStringLiteral("0:(0,0) 1:(2,0) 2:(2,2) 3:(0,2) | 0:(0,10) 1:(5,5) 2:(6,0)"));
    QVERIFY(changed.count() >= 1);
    // A document without an areas element clears the list rather than leaving the old areas in
    // place.
    QVERIFY(m_fleet->deliver(Document::PathNetwork, "<root><paths/></root>"));
    QCOMPARE(describe(*NavAreaContainer::singleton()), QString());
}

void TestNavAreaContainer::identicalAreasKeepTheDrawing()
{
    NavAreaContainer& areas = *NavAreaContainer::singleton();
    QVERIFY(m_fleet->deliver(Document::PathNetwork, broadcastWith(areaXml(square))));
    // Kept to show by its address that the second broadcast leaves the object itself alone instead
    // of building an equal one.
    NavArea* live = areas.areaList().first();
    areas.createNewArea();
    areas.newArea()->addPoint(QPointF(5, 5));
    QSignalSpy changed(&areas, &NavAreaContainer::areasChanged);
    QSignalSpy drawing(&areas, &NavAreaContainer::newAreaChanged);
    // Other paths, same areas.
    QVERIFY(m_fleet->deliver(Document::PathNetwork,
                             broadcastWith(areaXml(square), R"(<path id="1"><nodes/></path>)")));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(drawing.count(), 0);
    QCOMPARE(areas.areaList().first(), live);
    QCOMPARE(areas.newArea()->count(), 1);
    // Other areas end the drawing.
    QVERIFY(m_fleet->deliver(Document::PathNetwork, broadcastWith(areaXml(farTriangle))));
    QVERIFY(!areas.newArea());
    QCOMPARE(describe(areas), QStringLiteral("0:(10,10) 1:(12,10) 2:(11,12)"));
}

// Live areas are matched to the new document by their points, not by their place in the list.
// Going from square, triangle, square to big square, square, square, only the untouched third area
// is taken over, and it moves to index 1.
void TestNavAreaContainer::resendKeepsTheAreasItRepeats()
{
    NavAreaContainer& areas = *NavAreaContainer::singleton();
    QVERIFY(m_fleet->deliver(Document::PathNetwork, broadcastWith(areaXml(square) + areaXml(farTriangle)
                                                                  + areaXml(square))));
    const NavAreaContainer::NavAreaList before = areas.areaList();
    // Marks the objects of the first broadcast, so that a reused area can be told from a new one
    // by its flag.
    for (NavArea* area : before)
        area->setHasUIElement(true);
    // The operator moved a vertex of the first square since.
    NavArea* edited = before.at(0);
    // Moves the corner (2,2) to (2,3), so this area no longer equals the square that the next
    // broadcast repeats.
    edited->pointList().at(2)->setPosition(QPointF(2, 3));
    QSignalSpy editedGone(edited, &NavArea::removed);
    QSignalSpy triangleGone(before.at(1), &NavArea::removed);
    QSignalSpy changed(&areas, &NavAreaContainer::areasChanged);
    QVERIFY(m_fleet->deliver(Document::PathNetwork, broadcastWith(areaXml(bigSquare) + areaXml(square)
                                                                  + areaXml(square))));
    // One signal for the whole exchange, not one per area.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(editedGone.count(), 1);
    QCOMPARE(triangleGone.count(), 1);
    QCOMPARE(describe(areas), QStringLiteral("0:(-1,-1) 1:(3,-1) 2:(3,3) 3:(-1,3) | 0:(0,0) 1:(2,0) 2:(2,2) 3:(0,2)"
                                             " | 0:(0,0) 1:(2,0) 2:(2,2) 3:(0,2)"));
    QVERIFY(!areas.areaList().at(0)->hasUIElement());
    // The single untouched square serves the first match only. The second square of the document
    // has to become a new object, since one live area cannot stand in two places.
    QCOMPARE(areas.areaList().at(1), before.at(2));
    QVERIFY(areas.areaList().at(1)->hasUIElement());
    QVERIFY(!areas.areaList().at(2)->hasUIElement());
}

// Covers a removed area, an added vertex and an open drawing together: one reject undoes them all.
void TestNavAreaContainer::rejectRebuildsFromTheLastBroadcast()
{
    NavAreaContainer& areas = *NavAreaContainer::singleton();
    QVERIFY(m_fleet->deliver(Document::PathNetwork, broadcastWith(areaXml(square) + areaXml(farTriangle))));
    const QString original = describe(areas);
    areas.removeArea(areas.areaList().first());
    // After the removal the first area is the triangle, so the extra vertex goes there.
    areas.areaList().first()->addPoint(QPointF(1, 1));
    areas.createNewArea();
    areas.rejectChanges();
    QCOMPARE(describe(areas), original);
    QVERIFY(!areas.newArea());
}

// Removing a vertex leaves a gap in the ids, 0, 2, 3, so a vertex keeps its id as long as it
// lives. Path nodes, in contrast, are renumbered.
void TestNavAreaContainer::vertexIdsSurviveRemoval()
{
    NavAreaContainer& areas = *NavAreaContainer::singleton();
    areas.createNewArea();
    NavArea* area = areas.newArea();
    for (const QPointF& p : square)
        area->addPoint(p);
    QSignalSpy counts(area, &NavArea::countChanged);
    auto* second = area->pointList().at(1);
    QSignalSpy removed(second, &NavAreaPoint::removed);
    area->removePoint(second);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(counts.count(), 1);
    QStringList ids;
    for (const NavAreaPoint* point : area->pointList())
        ids << QString::number(point->id());
    QCOMPARE(ids, (QStringList{"0", "2", "3"}));
    NavArea other;
    other.addPoint(QPointF(1, 1));
    // The point belongs to another area, so the call changes nothing and the count stays at 3.
    area->removePoint(other.pointList().first());
    QCOMPARE(area->count(), 3);
    QCOMPARE(area->pointList().first()->area().value<NavArea*>(), area);
}

void TestNavAreaContainer::drawingStates()
{
    NavAreaContainer& areas = *NavAreaContainer::singleton();
    QSignalSpy drawing(&areas, &NavAreaContainer::newAreaChanged);
    QSignalSpy changed(&areas, &NavAreaContainer::areasChanged);
    // With no drawing open, accepting is silent.
    areas.acceptNewArea();
    QCOMPARE(drawing.count(), 0);
    areas.createNewArea();
    QSignalSpy dropped(areas.newArea(), &NavArea::removed);
    drawing.clear();
    areas.createNewArea();
    // Starting over reports twice, once for the old drawing going and once for the new one coming,
    // and the old area announces its removal.
    QCOMPARE(drawing.count(), 2);
    QCOMPARE(dropped.count(), 1);
    areas.newArea()->addPoint(QPointF(1, 1));
    areas.acceptNewArea();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(areas.areaList().size(), 1);
    QVERIFY(!areas.newArea());
    areas.rejectNewArea();
    // Two more than before: the accept, and the reject that follows, account for them although
    // nothing was left to reject.
    QCOMPARE(drawing.count(), 4);
}

void TestNavAreaContainer::movingAVertexChangesTheArea()
{
    NavArea area;
    area.addPoint(QPointF(1, 1));
    QSignalSpy points(&area, &NavArea::pointsChanged);
    area.pointList().first()->setPosition(QPointF(2, 2));
    // Writing the position that the vertex already has is no change, so the spy counts one signal.
    area.pointList().first()->setPosition(QPointF(2, 2));
    QCOMPARE(points.count(), 1);
}

// An area's id is its index in the list. (1,1) lies in both squares and gets 1, the later of the
// two, while (9,9) lies in neither and keeps -1.
void TestNavAreaContainer::areaIdsOfPathEndNodes()
{
    QVERIFY(m_fleet->deliver(Document::PathNetwork,
                             broadcastWith(areaXml(square) + areaXml(bigSquare),
                                           R"(<path id="1"><nodes><node><x>1</x><y>1</y></node>
                                              <node><x>1.5</x><y>1.5</y></node><node><x>9</x><y>9</y></node>
                                              </nodes></path>)")));
    Path* path = m_layout->network->paths().value(1);
    QList<PathNode*> nodes = path->nodeList();
    // The middle node is left out on purpose: it lies in both squares too, and its -1 shows that
    // only the nodes passed in are touched.
    NavAreaContainer::singleton()->areaIdToPathNodes({nodes.first(), nodes.last()});
    QCOMPARE(nodes.at(0)->navAreaId(), 1);
    QCOMPARE(nodes.at(1)->navAreaId(), -1);
    QCOMPARE(nodes.at(2)->navAreaId(), -1);
}

void TestNavAreaContainer::editedAreasTravelWithThePathNetwork()
{
    // Both poses lie in the far triangle and arrive with id 4 first, while the expected document
    // names 2 and then 4.
    QVERIFY(m_fleet->deliver(Document::GoalPoses, R"({"DATA":[{"id":4,"x":11,"y":11},{"id":2,"x":11,"y":10.5}]})"));
    QVERIFY(m_fleet->deliver(Document::PathNetwork,
                             broadcastWith(areaXml(square) + areaXml(bigSquare) + areaXml(farTriangle),
                                           R"(<path id="5"><nodes><node><x>1</x><y>1</y></node>
                                              <node><x>11</x><y>10.9</y></node></nodes></path>)")));
    NavAreaContainer& areas = *NavAreaContainer::singleton();
    // Removing the first square shifts the others down: the big square becomes area 0, the
    // triangle 1, and the accepted drawing is appended as 2.
    areas.removeArea(areas.areaList().first());
    areas.createNewArea();
    for (const QPointF& p : QList<QPointF>{{20, 20}, {21, 20}, {21, 21}})
        areas.newArea()->addPoint(p);
    areas.acceptNewArea();
    // Taken before the accept, so that the wait below picks up the network sent by it and no
    // earlier one.
    const int before = m_fleet->peer->editedPathNetworks().size();
    m_layout->network->acceptChanges();
    // Path 5 is sent as path 1. The second node gets posid 2 although pose 4 is nearer, 0.1
    // against 0.4, so distance does not decide between poses in reach.
    const QByteArray expected = R"(<root><paths>
        <path id="1" direction="1" width="1"><nodes>
         <node id="1" navArea="0"><x>1</x><y>1</y></node>
         <node id="2" navArea="1" posid="2"><x>11</x><y>10.9</y></node></nodes></path></paths>
        <areas>
         <area id="0"><point x="-1" y="-1"/><point x="3" y="-1"/><point x="3" y="3"/><point x="-1" y="3"/></area>
         <area id="1"><point x="10" y="10"/><point x="12" y="10"/><point x="11" y="12"/><pose id="2"/><pose id="4"/></area>
         <area id="2"><point x="20" y="20"/><point x="21" y="20"/><point x="21" y="21"/></area>
        </areas></root>)";
    QCOMPARE(tree(m_fleet->editedNetworkAfter(before)), tree(expected));
}

void TestNavAreaContainer::ownAcceptSendsNothing()
{
    QVERIFY(m_fleet->deliver(Document::PathNetwork, broadcastWith(areaXml(square))));
    const int networks = m_fleet->peer->editedPathNetworks().size();
    const int commands = m_fleet->peer->commands().size();
    QSignalSpy changed(NavAreaContainer::singleton(), &NavAreaContainer::areasChanged);
    NavAreaContainer::singleton()->acceptChanges();
    // A marker command shows that nothing went out before it.
    MyPlant4::_impl->sendMessage("marker");
    QCOMPARE(m_fleet->commandAfter(commands), QStringLiteral("marker"));
    // Checked after the marker has arrived, so a network sent before it would already be counted.
    QCOMPARE(m_fleet->peer->editedPathNetworks().size(), networks);
    QCOMPARE(changed.count(), 0);
}

void TestNavAreaContainer::removeAreaOfAnotherList()
{
    QVERIFY(m_fleet->deliver(Document::PathNetwork, broadcastWith(areaXml(square))));
    // Lives on the stack and is in no list, so removeArea() must neither report a change nor
    // dispose of it.
    NavArea stranger;
    QSignalSpy changed(NavAreaContainer::singleton(), &NavAreaContainer::areasChanged);
    NavAreaContainer::singleton()->removeArea(&stranger);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(NavAreaContainer::singleton()->areaList().size(), 1);
}

void TestNavAreaContainer::areaBeyondTheVertexLimitIsDropped()
{
    // With the square's four, one vertex more than a document may hold.
    QByteArray huge = "<area>";
    // The square's 4 vertices and these maxDocumentNodes - 3 make maxDocumentNodes + 1.
    for (int i = 0; i < PathNetwork::maxDocumentNodes - 3; ++i)
        huge += "<point x=\"1\" y=\"2\"/>";
    huge += "</area>";
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    // The result is kept rather than verified on the spot, because a failing QVERIFY returns and
    // would leave the filter rules set for later tests.
    const bool delivered = m_fleet->deliver(Document::PathNetwork, broadcastWith(areaXml(square) + huge + areaXml(farTriangle)));
    QLoggingCategory::setFilterRules(QString());
    QVERIFY(delivered);
    // The triangle after the huge area is missing too, though it would fit beside the square: what
    // follows the area that breaks the limit is not taken.
    QTRY_COMPARE(describe(*NavAreaContainer::singleton()), QStringLiteral("0:(0,0) 1:(2,0) 2:(2,2) 3:(0,2)"));
}

QTEST_GUILESS_MAIN(TestNavAreaContainer)
#include "tst_navareacontainer.moc"
#include "moc_layouttest_fleet.cpp"
