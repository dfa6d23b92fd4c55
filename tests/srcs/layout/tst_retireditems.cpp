#include "RetiredItems.h"

#include <QPointer>
#include <QQuickItem>
#include <QtTest>

class TestRetiredItems : public QObject
{
    Q_OBJECT

private slots:
    void itemsLeaveTheMapAtOnceAndGoTogetherLater();
    void itemsRetiredAfterADeletionGoWithTheNext();
};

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
    retired.retire(second);
    QVERIFY(second);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!second);
}

QTEST_MAIN(TestRetiredItems)
#include "tst_retireditems.moc"
