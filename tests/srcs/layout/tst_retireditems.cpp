/*
 * Checks that a retired QQuickItem leaves its parent at once but is destroyed later. An item
 * without a window goes with the next pass of deferred deletions; one taken from a shown window
 * stays until that window has synchronised another frame. The tests watch items through QPointer,
 * which turns null on destruction, and mostly deliver deferred deletions by hand.
 */
#include "RetiredItems.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

class TestRetiredItems : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void itemsLeaveTheMapAtOnceAndGoTogetherLater();
    void itemsRetiredAfterADeletionGoWithTheNext();
    void itemsOfAWindowGoOnceItHasSynchronisedAFrameWithoutThem();
    void itemsOfAWindowThatDrawsNothingGoAllTheSame();
};

void TestRetiredItems::initTestCase()
{
    // A shown window draws without a graphics card.
    QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
}

void TestRetiredItems::itemsLeaveTheMapAtOnceAndGoTogetherLater()
{
    QQuickItem layer;
    RetiredItems retired;
    QList<QPointer<QQuickItem>> items;
    for (int i = 0; i < 3; ++i)
        items << new QQuickItem(&layer);
    for (QQuickItem* item : qAsConst(items))
        retired.retire(item);
    QVERIFY(layer.childItems().isEmpty());
    for (const QPointer<QQuickItem>& item : qAsConst(items)) {
        QVERIFY(item);
        QCOMPARE(item->parentItem(), nullptr);
        // The QObject parent has to change as well as the visual one, or destroying the layer
        // would destroy the retired item with it.
        QVERIFY(item->parent() != &layer);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const QPointer<QQuickItem>& item : qAsConst(items))
        QVERIFY(!item);
}

void TestRetiredItems::itemsRetiredAfterADeletionGoWithTheNext()
{
    QQuickItem layer;
    RetiredItems retired;
    QPointer<QQuickItem> first = new QQuickItem(&layer);
    retired.retire(first);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!first);
    QPointer<QQuickItem> second = new QQuickItem(&layer);
    // The first batch is already gone, so this call has to schedule a deletion of its own.
    retired.retire(second);
    QVERIFY(second);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!second);
}

void TestRetiredItems::itemsOfAWindowGoOnceItHasSynchronisedAFrameWithoutThem()
{
    QQuickWindow window;
    window.resize(100, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    RetiredItems retired;
    QPointer<QQuickItem> item = new QQuickItem(window.contentItem());
    retired.retire(item);
    QCOMPARE(item->parentItem(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(item);
    // The spy is set up before the update is asked for, so the frame cannot slip past it.
    QSignalSpy synchronised(&window, &QQuickWindow::afterSynchronizing);
    window.update();
    QVERIFY(synchronised.wait());
    QTRY_VERIFY(!item);
}

void TestRetiredItems::itemsOfAWindowThatDrawsNothingGoAllTheSame()
{
    // This window is never shown, so waiting for one of its frames would keep the item for good.
    QQuickWindow window;
    RetiredItems retired;
    QPointer<QQuickItem> item = new QQuickItem(window.contentItem());
    retired.retire(item);
    QTRY_VERIFY(!item);
}

QTEST_MAIN(TestRetiredItems)
#include "tst_retireditems.moc"
