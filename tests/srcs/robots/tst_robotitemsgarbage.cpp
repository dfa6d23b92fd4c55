// A shrinking robot table against a robot peer over 127.0.0.1: once the removed robots' links are gone, the
// engine that shows the robots collects its garbage and only then is the freed memory handed back.

#include "apptest_support.h"

#include "FreedMemory.h"
#include "RobotCom.h"
#include "RobotItemsGarbage.h"

#include <QJSValue>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QThreadPool>
#include <QtTest>

namespace {

// Longer than the quiet time a collection waits for: a collection that was asked for would have come by then.
constexpr int quietLongerMs = 600;

QObject* robotContainerProvider(QQmlEngine*, QJSEngine*)
{
    // The test owns the list; the engine only shows it.
    QQmlEngine::setObjectOwnership(RobotContainer::_impl, QQmlEngine::CppOwnership);
    return RobotContainer::_impl;
}

QList<QPointer<RobotCom>> linksOf(const QList<Robot*>& robots)
{
    QList<QPointer<RobotCom>> links;
    for (Robot* robot : robots)
        links.append(robot->findChild<RobotCom*>());
    return links;
}

} // namespace

class tst_RobotItemsGarbage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void shrinkingTableCollectsTheScriptGarbageBeforeMemoryIsReturned();
    void successiveShrinksCollectOnce();
    void growingTableCollectsNothing();
    void withoutAWindowTheMemoryIsStillReturned();

private:
    /// An engine that shows the robot list as the console's window does, through its singleton.
    void showRobotsInAnEngine();
    /// A script object that only garbage refers to.
    QPointer<QObject> makeGarbage();
    QList<Robot*> addConnectedRobots(tivtest::RobotPeer& peer, int count);

    std::unique_ptr<apptest::MessageLog> m_log;
    std::unique_ptr<apptest::RobotSide> m_app;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QObject> m_view;
};

void tst_RobotItemsGarbage::initTestCase()
{
    // Pool threads that serialise payloads would otherwise linger for half a minute after their last job.
    QThreadPool::globalInstance()->setExpiryTimeout(0);
    qRegisterMetaType<tiv::rpc::ClientInfo>();
    qmlRegisterSingletonType<RobotContainer>("tiv.robotcontainer", 1, 0, "RobotContainer", robotContainerProvider);
}

void tst_RobotItemsGarbage::init()
{
    m_log.reset(new apptest::MessageLog);
    m_app.reset(new apptest::RobotSide);
}

void tst_RobotItemsGarbage::cleanup()
{
    // The robots left go while the engine still shows the list, and their collection falls into no later case.
    QSignalSpy collected(&RobotItemsGarbage::instance(), &RobotItemsGarbage::collected);
    const QVariantList left = m_app->robots.robots();
    for (const QVariant& robot : left)
        m_app->robots.removeRobot(robot.value<Robot*>()->id());
    if (!left.isEmpty())
        QTRY_COMPARE(collected.count(), 1);
    m_view.reset();
    m_engine.reset();
    m_app.reset();
    m_log.reset();
}

void tst_RobotItemsGarbage::showRobotsInAnEngine()
{
    m_engine.reset(new QQmlEngine);
    QQmlComponent component(m_engine.get());
    component.setData("import QtQml 2.15\nimport tiv.robotcontainer 1.0\nQtObject { property int robots: "
                      "RobotContainer.count }",
                      QUrl());
    m_view.reset(component.create());
    QVERIFY2(m_view, qPrintable(component.errorString()));
}

QPointer<QObject> tst_RobotItemsGarbage::makeGarbage()
{
    QPointer<QObject> garbage = new QObject;
    m_engine->newQObject(garbage);
    return garbage;
}

QList<Robot*> tst_RobotItemsGarbage::addConnectedRobots(tivtest::RobotPeer& peer, int count)
{
    QList<Robot*> robots;
    for (int id = 1; id <= count; ++id)
        robots.append(m_app->addConnectedRobot(id, peer.address()));
    [&] { QTRY_COMPARE(m_log->count(QStringLiteral("Connected to ")), count); }();
    return robots;
}

void tst_RobotItemsGarbage::shrinkingTableCollectsTheScriptGarbageBeforeMemoryIsReturned()
{
    showRobotsInAnEngine();
    tivtest::RobotPeer peer;
    const QList<Robot*> robots = addConnectedRobots(peer, 3);
    const QList<QPointer<RobotCom>> removedLinks = linksOf(robots.mid(1));
    QVERIFY(removedLinks.at(0) && removedLinks.at(1));
    const QPointer<QObject> garbage = makeGarbage();

    QSignalSpy collected(&RobotItemsGarbage::instance(), &RobotItemsGarbage::collected);
    QSignalSpy returned(&FreedMemory::instance(), &FreedMemory::returned);
    bool linksGoneWhenCollected = false;
    bool returnedBeforeCollection = false;
    QObject receiver;
    connect(&RobotItemsGarbage::instance(), &RobotItemsGarbage::collected, &receiver, [&] {
        linksGoneWhenCollected = !removedLinks.at(0) && !removedLinks.at(1);
        returnedBeforeCollection = returned.count() > 0;
    });
    m_app->robots.removeRobot(2);
    m_app->robots.removeRobot(3);

    QTRY_COMPARE(collected.count(), 1);
    QVERIFY(linksGoneWhenCollected);
    QVERIFY(!returnedBeforeCollection);
    // The garbage's objects go with the collection, and the memory they freed goes back after them.
    QTRY_VERIFY(!garbage);
    QTRY_COMPARE(returned.count(), 1);
    QCOMPARE(m_app->robots.count(), 1);
}

void tst_RobotItemsGarbage::successiveShrinksCollectOnce()
{
    showRobotsInAnEngine();
    tivtest::RobotPeer peer;
    const QList<QPointer<RobotCom>> links = linksOf(addConnectedRobots(peer, 3));

    QSignalSpy collected(&RobotItemsGarbage::instance(), &RobotItemsGarbage::collected);
    m_app->robots.removeRobot(3);
    m_app->robots.removeRobot(2);
    QTRY_VERIFY(!links.at(2) && !links.at(1));
    QTRY_COMPARE(collected.count(), 1);
    // No second collection follows: longer than the quiet time the collection waits for.
    QVERIFY(!collected.wait(quietLongerMs));
    QCOMPARE(collected.count(), 1);
    // A robot table that shrinks again later is collected again.
    m_app->robots.removeRobot(1);
    QTRY_COMPARE(collected.count(), 2);
}

void tst_RobotItemsGarbage::growingTableCollectsNothing()
{
    showRobotsInAnEngine();
    tivtest::RobotPeer peer;
    const QPointer<QObject> garbage = makeGarbage();
    QSignalSpy collected(&RobotItemsGarbage::instance(), &RobotItemsGarbage::collected);
    addConnectedRobots(peer, 2);

    // The links' threads pass their first pumps, then one more robot comes and goes: only its removal collects.
    Robot* late = m_app->addConnectedRobot(3, peer.address());
    QSignalSpy poses(late, &Robot::poseChanged);
    QVERIFY(peer.publishPose(1, 0, 0));
    QTRY_COMPARE(poses.count(), 1);
    QVERIFY(!collected.wait(quietLongerMs));
    QVERIFY(garbage);
    m_app->robots.removeRobot(3);
    QTRY_COMPARE(collected.count(), 1);
}

void tst_RobotItemsGarbage::withoutAWindowTheMemoryIsStillReturned()
{
    tivtest::RobotPeer peer;
    addConnectedRobots(peer, 2);
    QSignalSpy collected(&RobotItemsGarbage::instance(), &RobotItemsGarbage::collected);
    QSignalSpy returned(&FreedMemory::instance(), &FreedMemory::returned);
    int returnedAtCollection = -1;
    QObject receiver;
    connect(&RobotItemsGarbage::instance(), &RobotItemsGarbage::collected, &receiver,
            [&] { returnedAtCollection = returned.count(); });

    m_app->robots.removeRobot(2);
    QTRY_COMPARE(collected.count(), 1);
    QTRY_VERIFY(returned.count() > returnedAtCollection);
}

QTEST_MAIN(tst_RobotItemsGarbage)
#include "tst_robotitemsgarbage.moc"
