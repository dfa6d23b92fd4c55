/*
 * Checks poses and goal poses on their own, with neither window nor server: which signals a write
 * raises and in what order, and what listeners can still read while a goal pose or its item is
 * being destroyed. A goal pose becomes a child of the container that exists when it is
 * constructed, without being handed it. The tests therefore make the container first and, where
 * the goal pose is on the stack, let it go last. The test functions share no state.
 */
#include "GoalPose.h"
#include "GoalPoseContainer.h"
#include "Pose.h"

#include <QSignalSpy>
#include <QtTest>

// Pose and goal pose: change tolerance, signal order and the goal pose's life.
class TestPose : public QObject
{
    Q_OBJECT

private slots:
    void setPoseEmitsOnlyForRealChanges_data();
    void setPoseEmitsOnlyForRealChanges();
    void propertyWriteEmitsNoPoseChanged();
    void nanIsNeverStored();
    void copyTakesValuesAndParent();
    void travelsInVariantsAsValueAndPointer();
    void goalPoseTypeAndQmlObjEmitOnlyOnChange();
    void goalPoseRemovedWhileStillReadable();
    void goalPoseOutlivesItsItem();
    void goalPoseIsChildOfTheContainer();
};

void TestPose::setPoseEmitsOnlyForRealChanges_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("phi");
    QTest::addColumn<QStringList>("signalsSeen");
    // A step of exactly this size counts as no change, one of twice the size does. Being 2 to the
    // power of -23, it can be added to 1.0 and taken from 2.0 without rounding, so the first row
    // stands right on the limit.
    const double within = 1.1920928955078125e-07;
    QTest::newRow("all within tolerance") << 1.0 + within << 2.0 - within << 3.0 << QStringList();
    QTest::newRow("only y") << 1.0 << 2.5 << 3.0 << QStringList{"y", "pose"};
    QTest::newRow("all three") << 0.0 << 0.0 << 0.0 << QStringList{"x", "y", "phi", "pose"};
    QTest::newRow("just beyond tolerance") << 1.0 + 2 * within << 2.0 << 3.0 << QStringList{"x", "pose"};
}

void TestPose::setPoseEmitsOnlyForRealChanges()
{
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(double, phi);
    QFETCH(QStringList, signalsSeen);
    Pose pose(1.0, 2.0, 3.0);
    QStringList seen;
    // All four slots write to one list, so the comparison covers the order across signals, which
    // separate spies would not show: changed coordinates first, then poseChanged once.
    connect(&pose, &Pose::xChanged, this, [&] { seen << "x"; });
    connect(&pose, &Pose::yChanged, this, [&] { seen << "y"; });
    connect(&pose, &Pose::phiChanged, this, [&] { seen << "phi"; });
    connect(&pose, &Pose::poseChanged, this, [&] { seen << "pose"; });
    pose.setPose(x, y, phi);
    QCOMPARE(seen, signalsSeen);
}

void TestPose::propertyWriteEmitsNoPoseChanged()
{
    GoalPoseContainer container;
    GoalPose goalPose(4);
    QSignalSpy poseSpy(goalPose.pose(), &Pose::poseChanged);
    QSignalSpy goalPoseSpy(&goalPose, &GoalPose::poseChanged);
    QSignalSpy phiSpy(goalPose.pose(), &Pose::phiChanged);
    // A write through the property raises the coordinate's own signal but poseChanged on neither
    // the pose nor the goal pose, so a listener to poseChanged alone misses it.
    QVERIFY(goalPose.pose()->setProperty("phi", 90.0));
    QCOMPARE(phiSpy.count(), 1);
    QCOMPARE(poseSpy.count(), 0);
    QCOMPARE(goalPoseSpy.count(), 0);
    // setX returns whether the value changed: true for the first 2.0, false for the repeated one.
    QVERIFY(goalPose.pose()->setX(2.0));
    QVERIFY(!goalPose.pose()->setX(2.0));
}

void TestPose::nanIsNeverStored()
{
    Pose pose(1.0, 2.0, 3.0);
    QSignalSpy spy(&pose, &Pose::poseChanged);
    // NaN equals nothing, not even itself, so a stored one would upset later comparisons with the
    // old value.
    pose.setPose(qQNaN(), qQNaN(), qQNaN());
    QCOMPARE(pose.x(), 1.0);
    QCOMPARE(pose.phi(), 3.0);
    QCOMPARE(spy.count(), 0);
}

void TestPose::copyTakesValuesAndParent()
{
    // Declared before the poses, the owner is destroyed after them. The other way round it would
    // delete its children, which live on the stack.
    QObject owner;
    Pose original(1.5, -2.5, 45.0, &owner);
    Pose copy(original);
    QCOMPARE(copy.x(), 1.5);
    QCOMPARE(copy.y(), -2.5);
    QCOMPARE(copy.phi(), 45.0);
    QCOMPARE(copy.parent(), &owner);
    copy.setParent(nullptr);
}

void TestPose::travelsInVariantsAsValueAndPointer()
{
    QVERIFY(qRegisterMetaType<Pose>("Pose") != QMetaType::UnknownType);
    QVERIFY(qRegisterMetaType<Pose*>("Pose*") != QMetaType::UnknownType);
    Pose pose(1, 2, 3);
    // The variant made from the value holds a copy; the one made from the pointer holds just the
    // address, so the pose has to outlive its use.
    const QVariant value = QVariant::fromValue(pose);
    QCOMPARE(value.value<Pose>().y(), 2.0);
    const QVariant pointer = QVariant::fromValue(&pose);
    QCOMPARE(pointer.value<Pose*>(), &pose);
}

void TestPose::goalPoseTypeAndQmlObjEmitOnlyOnChange()
{
    GoalPoseContainer container;
    GoalPose goalPose(1);
    QSignalSpy typeSpy(&goalPose, &GoalPose::typeChanged);
    QSignalSpy qmlSpy(&goalPose, &GoalPose::qmlObjChanged);
    goalPose.setType(GoalPose::GoalPoseType_Normal);
    QCOMPARE(typeSpy.count(), 0);
    goalPose.setType(GoalPose::GoalPoseType_Charging);
    QCOMPARE(typeSpy.count(), 1);
    QObject item;
    goalPose.setQmlObj(&item);
    // The same item set twice is one change.
    goalPose.setQmlObj(&item);
    QCOMPARE(qmlSpy.count(), 1);
    QSignalSpy clickedSpy(&goalPose, &GoalPose::clicked);
    goalPose.setClicked();
    QCOMPARE(clickedSpy.takeFirst().at(0).toInt(), 1);
}

void TestPose::goalPoseRemovedWhileStillReadable()
{
    GoalPoseContainer container;
    auto* goalPose = new GoalPose(7);
    goalPose->setPose(1.0, 2.0, 30.0);
    QObject item;
    goalPose->setQmlObj(&item);
    QString seen;
    // The signal has to come while the goal pose is still whole: QObject's own destroyed() is
    // emitted when the derived part is already gone.
    connect(goalPose, &GoalPose::removed, this, [&] {
        seen = QStringLiteral("%1 %2 %3 %4")
                   .arg(goalPose->id())
                   .arg(goalPose->pose()->x())
                   .arg(goalPose->pose()->phi())
                   .arg(goalPose->qmlObj() == &item);
    });
    delete goalPose;
    // Id 7, x 1, phi 30, and a final 1 for the item still being the one that was set.
    QCOMPARE(seen, QStringLiteral("7 1 30 1"));
}

void TestPose::goalPoseOutlivesItsItem()
{
    GoalPoseContainer container;
    GoalPose goalPose(2);
    auto* item = new QObject;
    goalPose.setQmlObj(item);
    QSignalSpy qmlSpy(&goalPose, &GoalPose::qmlObjChanged);
    // Starts as something other than null, so the check below also proves that the slot ran and
    // already read null inside the signal.
    QObject* seenOnChange = item;
    connect(&goalPose, &GoalPose::qmlObjChanged, this, [&] { seenOnChange = goalPose.qmlObj(); });

    delete item;
    QCOMPARE(qmlSpy.count(), 1);
    QCOMPARE(seenOnChange, nullptr);
    QCOMPARE(goalPose.qmlObj(), nullptr);
    QCOMPARE(goalPose.property("qmlObj").value<QObject*>(), nullptr);

    // A new item takes its place; an item that was replaced may go without a word.
    QObject next;
    auto* replaced = new QObject;
    goalPose.setQmlObj(replaced);
    goalPose.setQmlObj(&next);
    // One signal for the deleted item and one for each of the two items set since.
    QCOMPARE(qmlSpy.count(), 3);
    delete replaced;
    QCOMPARE(qmlSpy.count(), 3);
    QCOMPARE(goalPose.qmlObj(), &next);
}

void TestPose::goalPoseIsChildOfTheContainer()
{
    auto* container = new GoalPoseContainer;
    auto* goalPose = new GoalPose(1);
    QCOMPARE(goalPose->parent(), container);
    QSignalSpy removed(goalPose, &GoalPose::removed);
    delete container;
    QCOMPARE(removed.count(), 1);
}

QTEST_GUILESS_MAIN(TestPose)
#include "tst_goalpose.moc"
