/*
 * Runs a goal pose container against a peer that plays the fleet server: documents go in as raw
 * JSON bytes, edits are made on the container, and accepting them is judged by the command the
 * peer received. A delivered document is also the state that rejectChanges goes back to, so tests
 * of rejecting deliver first and edit afterwards. The tests count on starting with an empty
 * container and no document. Whole models are compared as one string made by describe(), signals
 * with spies or a shared list.
 */
#include "layouttest_fleet.h"

#include <QSignalSpy>
#include <QtTest>

using namespace layouttest;

namespace {

// Goal poses 1 (normal), 2 (parking), 5 (charging).
const QByteArray threePoses = R"({"DATA":[
    {"id":1,"x":2.5,"y":-1,"phi":90,"type":"pose"},
    {"id":2,"x":10.25,"y":4,"phi":180,"type":"parking"},
    {"id":5,"x":-3,"y":0.5,"phi":0,"type":"charging"}]})";

// Writes each goal pose as id:x,y,phi,type, with the type as its enum number: 0 normal, 1 parking,
// 2 charging. The order is the container's own, which is by rising id and not by place in the
// document: a document with id 3 first and a pose without an id second reads back as 0, then 3.
QString describe(const GoalPoseContainer& container)
{
    QStringList entries;
    for (const QVariant& entry : container.goalPoses()) {
        const auto* goalPose = entry.value<GoalPose*>();
        entries << QStringLiteral("%1:%2,%3,%4,%5")
                       .arg(goalPose->id())
                       .arg(goalPose->pose()->x())
                       .arg(goalPose->pose()->y())
                       .arg(goalPose->pose()->phi())
                       .arg(int(goalPose->type()));
    }
    return entries.join(QLatin1Char(' '));
}

} // namespace

// Goal poses from the fleet-server peer's documents, edited, accepted to and rejected against it.
class TestGoalPoseContainer : public LayoutTestCase
{
    Q_OBJECT

private slots:
    void documentFillsTheContainer_data();
    void documentFillsTheContainer();
    void editsThenAcceptSendTheReplaceCommand();
    void acceptWritesRealsLikePrintf_data();
    void acceptWritesRealsLikePrintf();
    void emptyContainerSendsTheBareCommand();
    void rejectRestoresPositionsAndKinds();
    void rejectKeepsTheObjectsOfUnchangedIds();
    void rejectBeforeAnyDocumentChangesNothing();
    void rejectAppliesAnEmptyDocumentInAnySpelling();
    void identicalBytesOrSameModelChangeNothing();
    void serverChangeOfAnExistingKindReachesTheModel();
    void moveAndDropSignalsInOrder();
    void malformedDocumentKeepsTheEdits();
    void hugeDocumentIsCapped();
    void firstFreeIdAndSearchRadius();
    void removingAnAbsentIdStillNotifies();
    void documentRaisesOneCountChange_data();
    void documentRaisesOneCountChange();

};

void TestGoalPoseContainer::documentFillsTheContainer_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("expected");
    QTest::newRow("three poses") << threePoses << QStringLiteral("1:2.5,-1,90,0 2:10.25,4,180,1 5:-3,0.5,0,2");
    QTest::newRow("missing members read as 0 and normal")
        << QByteArray(R"({"DATA":[{"id":3},{"x":1}]})") << QStringLiteral("0:1,0,0,0 3:0,0,0,0");
    // Values are not converted between JSON types: the id "4" and the x "1" both read as 0. An id
    // of 2.5 is not whole and reads as 0 too, so both elements claim id 0 and the later one, with
    // x 3, stays.
    QTest::newRow("wrong member types")
        << QByteArray(R"({"DATA":[{"id":"4","x":"1","y":true,"phi":null,"type":7},{"id":2.5,"x":3}]})")
        << QStringLiteral("0:3,0,0,0");
    // 4294967296 is 2 to the power of 32, too large for a 32-bit id. The element is kept under id
    // 0 instead of being dropped.
    QTest::newRow("id out of range") << QByteArray(R"({"DATA":[{"id":4294967296,"x":1}]})")
                                     << QStringLiteral("0:1,0,0,0");
    // The bare 5 still yields a goal pose, with id 0 and defaults throughout. Kinds are compared
    // with case, so "Parking" is not "parking" and reads as normal.
    QTest::newRow("element that is no object") << QByteArray(R"({"DATA":[5,{"id":1,"type":"Parking"}]})")
                                               << QStringLiteral("0:0,0,0,0 1:0,0,0,0");
    QTest::newRow("later duplicate wins") << QByteArray(R"({"DATA":[{"id":1,"x":1},{"id":1,"x":2}]})")
                                          << QStringLiteral("1:2,0,0,0");
    // In this row and the next the container stays empty. The null QString matches the empty text
    // from describe(), as QString's comparison does not tell null from empty.
    QTest::newRow("no DATA") << QByteArray(R"({"OTHER":[]})") << QString();
    QTest::newRow("top level array") << QByteArray(R"([{"id":1}])") << QString();
}

void TestGoalPoseContainer::documentFillsTheContainer()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, expected);
    QVERIFY(m_fleet->deliver(Document::GoalPoses, document));
    QCOMPARE(describe(*m_layout->goalPoses), expected);
}

void TestGoalPoseContainer::editsThenAcceptSendTheReplaceCommand()
{
    QVERIFY(m_fleet->deliver(Document::GoalPoses, threePoses));
    GoalPoseContainer& container = *m_layout->goalPoses;
    // Ids 1, 2 and 5 are taken, so the lowest free one is 3.
    container.addNewGoalPose(7.5, 8);                                   // id 3
    container.findGoalPose(1)->setPose(1.75, -2, 45);                    // moved
    container.findGoalPose(2)->setType(GoalPose::GoalPoseType_Charging); // retyped
    container.removeGoalPose(5);
    // Marks the place in the peer's list of commands, so that the check reads what was sent by
    // this accept and nothing from before.
    const int before = m_fleet->peer->commands().size();
    container.acceptChanges();
    // The command carries the whole set, untouched values included, and not a list of edits: the
    // removal of goal pose 5 shows just by its absence.
    QCOMPARE(m_fleet->commandAfter(before),
             QStringLiteral("ReplacePositions Position 1 1.75 -2 45 pose Position 2 10.25 4 180 charging "
                            "Position 3 7.5 8 0 pose"));
    // Accept leaves the model as it is.
    QCOMPARE(describe(container), QStringLiteral("1:1.75,-2,45,0 2:10.25,4,180,2 3:7.5,8,0,0"));
}

void TestGoalPoseContainer::acceptWritesRealsLikePrintf_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<QString>("written");
    // The format is that of printf's %g with six significant digits: exponent form starts at
    // exponent 6 and below -4. So 1234567 becomes 1.23457e+06 while 123456.4, with exponent 5,
    // becomes 123456; 0.00001 becomes 1e-05 while 0.000123456789, with exponent -4, stays in plain
    // form.
    QTest::newRow("million and more") << 1234567.0 << QStringLiteral("1.23457e+06");
    QTest::newRow("sum of tenths") << 0.1 + 0.2 << QStringLiteral("0.3");
    QTest::newRow("below 1e-4") << 0.00001 << QStringLiteral("1e-05");
    QTest::newRow("just above 1e-4") << 0.000123456789 << QStringLiteral("0.000123457");
    QTest::newRow("six digits") << 123456.4 << QStringLiteral("123456");
    QTest::newRow("negative") << -12.3456789 << QStringLiteral("-12.3457");
    QTest::newRow("zero") << 0.0 << QStringLiteral("0");
}

void TestGoalPoseContainer::acceptWritesRealsLikePrintf()
{
    QFETCH(double, x);
    QFETCH(QString, written);
    // In the empty container the new goal pose gets id 1. Adding takes just x and y, so setPose
    // follows to bring in the value under test and a phi.
    m_layout->goalPoses->addNewGoalPose(1, 2);
    m_layout->goalPoses->findGoalPose(1)->setPose(x, 2, 3);
    const int before = m_fleet->peer->commands().size();
    m_layout->goalPoses->acceptChanges();
    QCOMPARE(m_fleet->commandAfter(before), QStringLiteral("ReplacePositions Position 1 %1 2 3 pose").arg(written));
}

void TestGoalPoseContainer::emptyContainerSendsTheBareCommand()
{
    const int before = m_fleet->peer->commands().size();
    m_layout->goalPoses->acceptChanges();
    // The command is sent even with nothing to list; since it replaces the whole set, no Position
    // part means no goal poses.
    QCOMPARE(m_fleet->commandAfter(before), QStringLiteral("ReplacePositions"));
}

void TestGoalPoseContainer::rejectRestoresPositionsAndKinds()
{
    QVERIFY(m_fleet->deliver(Document::GoalPoses, threePoses));
    GoalPoseContainer& container = *m_layout->goalPoses;
    const QString original = describe(container);
    container.addNewGoalPose(7.5, 8);
    container.findGoalPose(1)->setPose(1.75, -2, 45);
    container.findGoalPose(2)->setType(GoalPose::GoalPoseType_Normal);
    container.removeGoalPose(5);
    // Made after goal pose 5 was removed by hand, so it counts the signals of the reject alone:
    // one, for the added goal pose 3. Goal poses 1 and 2 are set back, 5 is made again.
    QSignalSpy removed(&container, &GoalPoseContainer::poseRemoved);
    container.rejectChanges();
    QCOMPARE(describe(container), original);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.at(0).at(0).toInt(), 3);
    // A second reject finds nothing to undo.
    QSignalSpy counts(&container, &GoalPoseContainer::countChanged);
    // The model now equals the document, so not even countChanged is raised.
    container.rejectChanges();
    QCOMPARE(counts.count(), 0);
}

void TestGoalPoseContainer::rejectKeepsTheObjectsOfUnchangedIds()
{
    QVERIFY(m_fleet->deliver(Document::GoalPoses, threePoses));
    GoalPose* first = m_layout->goalPoses->findGoalPose(1);
    first->setPose(0, 0, 0);
    // Comparing pointers alone would not do, since a new object may get the address of a deleted
    // one. No removed signal proves that the same object lived on and had its old values written
    // back, so pointers held elsewhere stay valid.
    QSignalSpy removed(first, &GoalPose::removed);
    m_layout->goalPoses->rejectChanges();
    QCOMPARE(m_layout->goalPoses->findGoalPose(1), first);
    QCOMPARE(removed.count(), 0);
    QCOMPARE(first->pose()->x(), 2.5);
}

void TestGoalPoseContainer::rejectBeforeAnyDocumentChangesNothing()
{
    m_layout->goalPoses->addNewGoalPose(1, 1);
    m_layout->goalPoses->rejectChanges();
    // Without a document there is no state to go back to, so the added goal pose stays. Compare
    // the next test, where an empty document was received and the same reject removes it.
    QCOMPARE(m_layout->goalPoses->count(), 1);
}

void TestGoalPoseContainer::rejectAppliesAnEmptyDocumentInAnySpelling()
{
    // Exactly the bytes of an empty set, as a server may send them.
    QVERIFY(m_fleet->deliver(Document::GoalPoses, "{ \"DATA\": [] }"));
    m_layout->goalPoses->addNewGoalPose(1, 1);
    m_layout->goalPoses->rejectChanges();
    QCOMPARE(m_layout->goalPoses->count(), 0);
}

void TestGoalPoseContainer::identicalBytesOrSameModelChangeNothing()
{
    QVERIFY(m_fleet->deliver(Document::GoalPoses, threePoses));
    GoalPoseContainer& container = *m_layout->goalPoses;
    // This edit makes the model differ from the document, so what follows can tell skipping by
    // equal bytes from skipping by equal model.
    container.findGoalPose(1)->setPose(9, 9, 9); // an unsaved edit
    QSignalSpy counts(&container, &GoalPoseContainer::countChanged);
    QSignalSpy moved(container.findGoalPose(1), &GoalPose::poseChanged);
    // The last bytes have to be remembered for each kind of document: with one memory for all
    // kinds, the stations would displace the goal poses, and the repeat below would overwrite the
    // edit.
    QVERIFY(m_fleet->deliver(Document::Stations, "{}")); // another kind in between
    QVERIFY(m_fleet->deliver(Document::GoalPoses, threePoses));
    QCOMPARE(counts.count(), 0);
    QCOMPARE(moved.count(), 0);
    QCOMPARE(container.findGoalPose(1)->pose()->x(), 9.0);

    // Same model in other bytes: compared with the live model, which holds the edit, so it is applied...
    const QByteArray reordered = R"({"DATA":[{"type":"charging","phi":0,"y":0.5,"x":-3,"id":5},
        {"id":2,"x":10.25,"y":4,"phi":180,"type":"parking"},{"id":1,"phi":90,"y":-1,"x":2.5}]})";
    // Goal pose 1 comes without a type here, which reads as normal and so equals "pose" in the
    // first document.
    QVERIFY(m_fleet->deliver(Document::GoalPoses, reordered));
    QCOMPARE(container.findGoalPose(1)->pose()->x(), 2.5);
    // ...and once the model matches, the same poses in yet other bytes change nothing.
    container.findGoalPose(1)->setQmlObj(this);
    // Drops the move that the reordered document caused. The spy on the count is not cleared, as
    // no delivery in this test may change the count.
    moved.clear();
    // The added space makes the bytes differ from both earlier documents, so it is the comparison
    // of models that has to stop this one. The item set above is still there afterwards, which
    // shows that the goal pose was not made anew.
    QVERIFY(m_fleet->deliver(Document::GoalPoses, threePoses + " "));
    QCOMPARE(moved.count(), 0);
    QCOMPARE(counts.count(), 0);
    QCOMPARE(container.findGoalPose(1)->qmlObj(), this);
}

void TestGoalPoseContainer::serverChangeOfAnExistingKindReachesTheModel()
{
    QVERIFY(m_fleet->deliver(Document::GoalPoses, threePoses));
    QByteArray retyped = threePoses;
    // Only goal pose 2 is a parking pose, so the documents differ in this one kind and in no
    // position. A comparison of models that looked at coordinates alone would miss it.
    retyped.replace("\"parking\"", "\"charging\"");
    QVERIFY(m_fleet->deliver(Document::GoalPoses, retyped));
    QCOMPARE(m_layout->goalPoses->findGoalPose(2)->type(), GoalPose::GoalPoseType_Charging);
}

void TestGoalPoseContainer::moveAndDropSignalsInOrder()
{
    QVERIFY(m_fleet->deliver(Document::GoalPoses, threePoses));
    GoalPoseContainer& container = *m_layout->goalPoses;
    QStringList seen;
    GoalPose* second = container.findGoalPose(2);
    connect(second->pose(), &Pose::xChanged, this, [&] { seen << "x"; });
    connect(second, &GoalPose::poseChanged, this, [&] { seen << "goal pose moved"; });
    connect(container.findGoalPose(5), &GoalPose::removed, this, [&] { seen << "removed 5"; });
    connect(&container, &GoalPoseContainer::poseRemoved, this, [&](int id) { seen << QString::number(id); });
    connect(&container, &GoalPoseContainer::countChanged, this, [&](int count) { seen << QStringLiteral("count %1").arg(count); });
    QVERIFY(m_fleet->deliver(Document::GoalPoses, R"({"DATA":[
        {"id":1,"x":2.5,"y":-1,"phi":90},{"id":2,"x":11,"y":4,"phi":180,"type":"parking"}]})"));
    // Moves come before removals, and within a move the coordinate's signal before that of the
    // goal pose. The goal pose that goes speaks first, then the container with its id. The count
    // comes last, when the whole document is applied, so its listeners find the final set.
    QCOMPARE(seen, (QStringList{"x", "goal pose moved", "removed 5", "5", "count 2"}));
}

void TestGoalPoseContainer::malformedDocumentKeepsTheEdits()
{
    QVERIFY(m_fleet->deliver(Document::GoalPoses, threePoses));
    m_layout->goalPoses->addNewGoalPose(20, 20);
    // That deliver returns true means the document arrived, not that it could be read.
    QVERIFY(m_fleet->deliver(Document::GoalPoses, "{\"DATA\":[{\"id\":1,"));
    QCOMPARE(m_layout->goalPoses->count(), 4);
    // The length is given because the bytes contain a zero, where a C string would end: three
    // bytes and the seven letters make 10.
    QVERIFY(m_fleet->deliver(Document::GoalPoses, QByteArray("\xff\xfe\x00garbage", 10)));
    QCOMPARE(m_layout->goalPoses->count(), 4);
}

void TestGoalPoseContainer::hugeDocumentIsCapped()
{
    QByteArray document = "{\"DATA\":[";
    for (int id = 1; id <= 20000; ++id)
        document += "{\"id\":" + QByteArray::number(id) + "},";
    // Takes off the comma after the last element. With it the text would not be valid JSON and
    // would be ignored as a whole, not capped.
    document.chop(1);
    document += "]}";
    QVERIFY(m_fleet->deliver(Document::GoalPoses, document));
    // A document that is too long is cut, not refused: the first 10000 elements count and the rest
    // are left out.
    QCOMPARE(m_layout->goalPoses->count(), 10000);
    QVERIFY(m_layout->goalPoses->findGoalPose(10000));
    QVERIFY(!m_layout->goalPoses->findGoalPose(10001));
}

void TestGoalPoseContainer::firstFreeIdAndSearchRadius()
{
    QVERIFY(m_fleet->deliver(Document::GoalPoses, R"({"DATA":[{"id":0},{"id":-3},{"id":2,"x":4},{"id":3,"x":4.3}]})"));
    GoalPoseContainer& container = *m_layout->goalPoses;
    // The search for a free id starts at 1. Ids 0 and -3 are accepted from a document but have no
    // part in it; 1 is free, and once it is used, 2 and 3 are taken and 4 is next.
    QCOMPARE(container.findFirstFreeId(), 1);
    container.addNewGoalPose(0, 0);
    QCOMPARE(container.findFirstFreeId(), 4);
    // Goal pose 2 is 0.45 away and goal pose 3 just 0.15, yet 2 is returned: among those in reach
    // the id decides, not the distance.
    QCOMPARE(container.findGoalPoseAt(4.45, 0).value<GoalPose*>()->id(), 2); // both in reach: lower id wins
    // The radius of 0.5 is exclusive, and a search without a result gives an invalid variant. At
    // 4.79 the distance is 0.49, so goal pose 3 is found.
    QVERIFY(!container.findGoalPoseAt(4.8, 0).isValid());                   // exactly 0.5 from goal pose 3
    QCOMPARE(container.findGoalPoseAt(4.79, 0).value<GoalPose*>()->id(), 3);
}

void TestGoalPoseContainer::removingAnAbsentIdStillNotifies()
{
    QSignalSpy removed(m_layout->goalPoses.get(), &GoalPoseContainer::poseRemoved);
    QSignalSpy counts(m_layout->goalPoses.get(), &GoalPoseContainer::countChanged);
    // Both signals come although nothing was removed and the count stays 0. Listeners cannot take
    // them as proof of a change.
    m_layout->goalPoses->removeGoalPose(42);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(counts.takeFirst().at(0).toInt(), 0);
}

// The container needs no window, so a core application is enough. The test functions defined below
// this line are slots of the same class and run with the others.
QTEST_GUILESS_MAIN(TestGoalPoseContainer)
#include "tst_goalposecontainer.moc"
#include "moc_layouttest_fleet.cpp"

void TestGoalPoseContainer::documentRaisesOneCountChange_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QList<int>>("counts");
    // The rows are applied on top of ids 1, 2 and 5. Here 3 and 4 come and 5 goes: one signal with
    // the final count of 4, none with a number in between.
    QTest::newRow("two added, one removed") << QByteArray(R"({"DATA":[
        {"id":1},{"id":2},{"id":3},{"id":4}]})") << QList<int>{4};
    // Goal pose 6 replaces 5, so the count is 3 as before. The signal still comes, because the set
    // of goal poses is a different one.
    QTest::newRow("one removed, one added") << QByteArray(R"({"DATA":[
        {"id":1},{"id":2},{"id":6}]})") << QList<int>{3};
    QTest::newRow("all removed") << QByteArray(R"({"DATA":[]})") << QList<int>{0};
    // The ids stay the same, so there is no count signal, although x, y, phi and kind change.
    QTest::newRow("moves only") << QByteArray(R"({"DATA":[
        {"id":1,"x":7},{"id":2},{"id":5}]})") << QList<int>{};
}

// The map walks the whole container on every count change: a document of n poses must not raise n of them.
void TestGoalPoseContainer::documentRaisesOneCountChange()
{
    QFETCH(QByteArray, document);
    QFETCH(QList<int>, counts);
    QVERIFY(m_fleet->deliver(Document::GoalPoses, threePoses));
    // Made after the first document, whose own count change would otherwise be the first in the
    // list.
    QSignalSpy countChanges(m_layout->goalPoses.get(), &GoalPoseContainer::countChanged);
    QVERIFY(m_fleet->deliver(Document::GoalPoses, document));
    QList<int> seen;
    for (const QList<QVariant>& change : countChanges)
        seen << change.at(0).toInt();
    QCOMPARE(seen, counts);
    // Holding signals back must end with the document: a single goal pose added by hand raises its
    // own count change again.
    m_layout->goalPoses->addNewGoalPose(1, 1);
    QCOMPARE(countChanges.count(), counts.size() + 1);
}
