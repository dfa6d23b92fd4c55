/*
 * Delivers JSON documents through the fleet peer and checks what PathStatus makes of them. A
 * layout document sets which nodes exist and where; a status document then changes nodes it finds
 * by id, so a layout has to come first. The tests read the nodes back as PathStatusData pointers,
 * in ascending order of id, and count signals to tell a kept object from a new one and a real
 * change from a repeated value. Documents without the expected array are logged and change
 * nothing.
 */
#include "layouttest_fleet.h"

#include <QSignalSpy>
#include <QtTest>

using namespace layouttest;

namespace {

// Listed with 9 before 4 so that the sorting by id shows: the layout comes back as 4, 9. Node 4
// has no pose, which reads as 0.
const QByteArray twoNodes = R"({"DATA":[
    {"id":9,"x":1.5,"y":-2,"path":3,"pose":7},
    {"id":4,"x":0,"y":1,"path":3}]})";

// One line for the whole layout, so a single comparison covers order and values; node 4 above
// gives "4:0,1 path 3 pose 0 sts 0 robot 0".
QString describe(const QVariantList& layout)
{
    QStringList entries;
    for (const QVariant& entry : layout) {
        const auto* node = entry.value<PathStatusData*>();
        entries << QStringLiteral("%1:%2,%3 path %4 pose %5 sts %6 robot %7")
                       .arg(node->id())
                       .arg(node->x())
                       .arg(node->y())
                       .arg(node->pathId())
                       .arg(node->goalPoseId())
                       .arg(node->status())
                       .arg(node->robotId());
    }
    return entries.join(QLatin1String("; "));
}

} // namespace

// The fleet server's path layout and node status, from the fleet-server peer.
class TestPathStatus : public LayoutTestCase
{
    Q_OBJECT

private slots:
    void layoutReplacesTheNodes();
    void identicalLayoutKeepsTheNodes();
    void layoutMovesTheNodesThatStay();
    void laterNodeOfAnIdReplacesTheEarlier();
    void refusedLayouts_data();
    void refusedLayouts();
    void statusUpdatesKnownNodes();
    void statusDocumentNamesTheNodesItChangedOnce();
    void refusedStatus();

};

void TestPathStatus::layoutReplacesTheNodes()
{
    // Ids 1 and 2 do not occur in the next layout, so both nodes have to go.
    QVERIFY(m_fleet->deliver(Document::PathLayout, R"({"DATA":[{"id":1},{"id":2}]})"));
    QStringList seen;
    for (const QVariant& entry : m_layout->status->layout())
        connect(entry.value<PathStatusData*>(), &PathStatusData::removed, this, [&] { seen << "removed"; });
    // Writes into the same list as the removals, which puts the order of the signals under test:
    // each old node says it is removed before the new layout is announced.
    connect(m_layout->status.get(), &PathStatus::layoutChanged, this,
            [&](const QVariantList& layout) { seen << QStringLiteral("layout [%1]").arg(describe(layout)); });
    QVERIFY(m_fleet->deliver(Document::PathLayout, twoNodes));
    QCOMPARE(seen, (QStringList{"removed", "removed",
                                "layout [4:0,1 path 3 pose 0 sts 0 robot 0; 9:1.5,-2 path 3 pose 7 sts 0 robot 0]"}));
}

void TestPathStatus::identicalLayoutKeepsTheNodes()
{
    QVERIFY(m_fleet->deliver(Document::PathLayout, twoNodes));
    const QVariantList before = m_layout->status->layout();
    QSignalSpy removed(before.first().value<PathStatusData*>(), &PathStatusData::removed);
    QSignalSpy changed(m_layout->status.get(), &PathStatus::layoutChanged);
    // The same bytes handed straight to PathStatus: layoutChanged is still emitted, but no node is
    // removed.
    m_layout->status->setLayout(twoNodes.constData(), unsigned(twoNodes.size()));
    QCOMPARE(removed.count(), 0);
    QCOMPARE(changed.count(), 1);
    // The entries hold pointers, so equal lists mean the very same objects in the same order.
    QCOMPARE(m_layout->status->layout(), before);
}

// A point of an id that stays keeps its object and takes the new values; its status starts over, as a new
// point's does; the points that go are deleted.
void TestPathStatus::layoutMovesTheNodesThatStay()
{
    QVERIFY(m_fleet->deliver(Document::PathLayout, twoNodes));
    // Gives node 9 a status and a robot other than 0, so that starting over can be seen.
    QVERIFY(m_fleet->deliver(Document::PathStatus, R"({"STATUS":[{"id":9,"sts":2,"rId":5}]})"));
    // The highest id is last: here 9 after 4. With 11 in the next layout, the same node comes
    // first.
    auto* kept = m_layout->status->layout().last().value<PathStatusData*>();
    QCOMPARE(kept->id(), 9);
    QPointer<PathStatusData> gone = m_layout->status->layout().first().value<PathStatusData*>();
    QSignalSpy moved(kept, &PathStatusData::xChanged);
    QSignalSpy status(kept, &PathStatusData::statusChanged);

    QVERIFY(m_fleet->deliver(Document::PathLayout, R"({"DATA":[{"id":9,"x":2.5,"y":-2,"path":4,"pose":7},
        {"id":11,"x":3,"y":3}]})"));
    // Already deleted when the delivery returns, without a turn of the event loop.
    QVERIFY(gone.isNull());
    QCOMPARE(m_layout->status->layout().first().value<PathStatusData*>(), kept);
    QCOMPARE(moved.count(), 1);
    // One signal for the status falling from 2 back to 0.
    QCOMPARE(status.count(), 1);
    QCOMPARE(describe(m_layout->status->layout()),
             QStringLiteral("9:2.5,-2 path 4 pose 7 sts 0 robot 0; 11:3,3 path 0 pose 0 sts 0 robot 0"));
    // Counts the objects PathStatus owns, which would reveal a node that left the list but was
    // never deleted.
    QCOMPARE(m_layout->status->findChildren<PathStatusData*>().size(), 2);
}

void TestPathStatus::laterNodeOfAnIdReplacesTheEarlier()
{
    // Id 5 occurs twice, with x = 1 and then x = 2; one node remains and has x = 2.
    QVERIFY(m_fleet->deliver(Document::PathLayout, R"({"DATA":[{"id":5,"x":1},{"id":3},{"id":5,"x":2}]})"));
    QCOMPARE(describe(m_layout->status->layout()),
             QStringLiteral("3:0,0 path 0 pose 0 sts 0 robot 0; 5:2,0 path 0 pose 0 sts 0 robot 0"));
    QCOMPARE(m_layout->status->findChildren<PathStatusData*>().size(), 2);
    QVERIFY(m_fleet->deliver(Document::PathLayout, R"({"DATA":[{"id":8},{"id":1}]})"));
    // Neither the doubled node nor those of the previous layout are left among the children.
    QCOMPARE(m_layout->status->findChildren<PathStatusData*>().size(), 2);
}

void TestPathStatus::refusedLayouts_data()
{
    // None of these is an object with a DATA array, though two of them are valid JSON objects and
    // one a valid array.
    QTest::addColumn<QByteArray>("document");
    QTest::newRow("empty object") << QByteArray("{}");
    QTest::newRow("array") << QByteArray("[]");
    QTest::newRow("not JSON") << QByteArray("DATA");
    QTest::newRow("STATUS instead") << QByteArray(R"({"STATUS":[]})");
}

void TestPathStatus::refusedLayouts()
{
    QFETCH(QByteArray, document);
    QVERIFY(m_fleet->deliver(Document::PathLayout, twoNodes));
    QSignalSpy changed(m_layout->status.get(), &PathStatus::layoutChanged);
    // Expected messages have to be announced before the call that logs them, and the test fails if
    // one does not come. The second is the refused document itself.
    QTest::ignoreMessage(QtDebugMsg, "PathStatus::setLayout: Invalid JSON data received.");
    QTest::ignoreMessage(QtDebugMsg, document.constData());
    // A true result does not mean that the layout was accepted; the checks below tell that.
    QVERIFY(m_fleet->deliver(Document::PathLayout, document));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(m_layout->status->layout().size(), 2);
}

void TestPathStatus::statusUpdatesKnownNodes()
{
    QVERIFY(m_fleet->deliver(Document::PathLayout, twoNodes));
    QVERIFY(m_fleet->deliver(Document::PathStatus, R"({"STATUS":[{"id":4,"sts":2,"rId":5}]})"));
    auto* node = m_layout->status->layout().first().value<PathStatusData*>();
    // Attached after the first status document, so they count only what the second one changes.
    QSignalSpy statusSpy(node, &PathStatusData::statusChanged);
    QSignalSpy robotSpy(node, &PathStatusData::robotIdChanged);
    // The two spaces are right: qDebug adds one of its own after the text.
    QTest::ignoreMessage(QtDebugMsg, "PathStatus::setStatus: unable to find node with id:  99");
    // The unknown id 99 comes first and does not stop the rest. Node 4 repeats status 2 with a new
    // robot, so only robotIdChanged is emitted. The string "3" is not taken as a number, and node
    // 9 stays at 0.
    QVERIFY(m_fleet->deliver(Document::PathStatus, R"({"STATUS":[{"id":99,"sts":1},{"id":4,"sts":2,"rId":6},
        {"id":9,"sts":"3"}]})"));
    QCOMPARE(statusSpy.count(), 0);
    QCOMPARE(robotSpy.count(), 1);
    QCOMPARE(robotSpy.at(0).at(0).toInt(), 6);
    QCOMPARE(describe(m_layout->status->layout()),
             QStringLiteral("4:0,1 path 3 pose 0 sts 2 robot 6; 9:1.5,-2 path 3 pose 7 sts 0 robot 0"));
}

// The map learns of a status document's changes in one signal, not one per node.
void TestPathStatus::statusDocumentNamesTheNodesItChangedOnce()
{
    QVERIFY(m_fleet->deliver(Document::PathLayout, R"({"DATA":[{"id":1},{"id":2},{"id":3}]})"));
    // Done before the connection below, so node 3 already has status 1 and this change is not
    // recorded.
    QVERIFY(m_fleet->deliver(Document::PathStatus, R"({"STATUS":[{"id":3,"sts":1}]})"));
    QList<QList<int>> signalled;
    connect(m_layout->status.get(), &PathStatus::statusesChanged, this, [&](const QVector<PathStatusData*>& nodes) {
        QList<int> changed;
        // Packs id and status into one number: node 1 with status 2 is 12. Each signal adds one
        // inner list.
        for (const PathStatusData* node : nodes)
            changed << node->id() * 10 + node->status();
        signalled << changed;
    });
    // Node 1 a new status, node 2 only a new robot, node 3 the status it has.
    QVERIFY(m_fleet->deliver(Document::PathStatus,
                             R"({"STATUS":[{"id":1,"sts":2},{"id":2,"sts":0,"rId":4},{"id":3,"sts":1}]})"));
    QCOMPARE(signalled, (QList<QList<int>>{{12}}));

    QVERIFY(m_fleet->deliver(Document::PathStatus, R"({"STATUS":[{"id":2,"sts":0,"rId":5}]})"));
    // Still the one signal from before: a document that changes only a robot emits none.
    QCOMPARE(signalled.size(), 1);
}

void TestPathStatus::refusedStatus()
{
    QVERIFY(m_fleet->deliver(Document::PathLayout, twoNodes));
    QTest::ignoreMessage(QtDebugMsg, "PathStatus::setStatus: Invalid JSON data received.");
    QTest::ignoreMessage(QtDebugMsg, R"({"DATA":[{"id":4,"sts":2}]})");
    QVERIFY(m_fleet->deliver(Document::PathStatus, R"({"DATA":[{"id":4,"sts":2}]})"));
    // The first node is id 4, the one the refused document names; its status 2 was not taken over.
    QCOMPARE(m_layout->status->layout().first().value<PathStatusData*>()->status(), 0);
}

// No window or item is made here, so an application without a GUI is enough.
QTEST_GUILESS_MAIN(TestPathStatus)
#include "tst_pathstatus.moc"
#include "moc_layouttest_fleet.cpp"
