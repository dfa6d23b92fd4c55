#include "MapViewCuller.h"
#include "PathStatus.h"
#include "PathStatusData.h"
#include "PathStatusLayer.h"
#include "PathStatusNodeItem.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

// The map layer of the path status: an item per point, kept while its point stays, at the point's place in the
// colour of its status, with a label only while labels show.
class TestPathStatusLayer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void pointsThatStayKeepTheirItems();
    void emptyLayoutRemovesEveryItem();
    void squareTakesTheStatusColour_data();
    void squareTakesTheStatusColour();
    void labelsExistOnlyWhileShown();

private:
    void setLayout(const QByteArray& document);
    QList<PathStatusNodeItem*> items() const;
    PathStatusNodeItem* itemOf(int id) const;

    std::unique_ptr<PathStatus> m_status;
    std::unique_ptr<QQuickWindow> m_window;
    PathStatusLayer* m_layer = nullptr;
};

void TestPathStatusLayer::initTestCase()
{
    // A shown window draws without a graphics card.
    QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
}

void TestPathStatusLayer::init()
{
    m_status = std::make_unique<PathStatus>();
    m_window = std::make_unique<QQuickWindow>();
    m_window->resize(400, 300);
    m_layer = new PathStatusLayer(m_window->contentItem());
    m_layer->setPathStatus(m_status.get());
    // Items of a large layout come a slice per frame: the window draws.
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestPathStatusLayer::cleanup()
{
    m_window.reset();
    m_status.reset();
}

void TestPathStatusLayer::setLayout(const QByteArray& document)
{
    m_status->setLayout(document.constData(), unsigned(document.size()));
}

QList<PathStatusNodeItem*> TestPathStatusLayer::items() const
{
    QList<PathStatusNodeItem*> found;
    for (QQuickItem* child : m_layer->childItems()) {
        if (auto* item = qobject_cast<PathStatusNodeItem*>(child))
            found << item;
    }
    return found;
}

PathStatusNodeItem* TestPathStatusLayer::itemOf(int id) const
{
    for (PathStatusNodeItem* item : items()) {
        if (item->pathStatusData()->id() == id)
            return item;
    }
    return nullptr;
}

void TestPathStatusLayer::pointsThatStayKeepTheirItems()
{
    setLayout(R"({"DATA":[{"id":1,"x":1,"y":2},{"id":2,"x":0,"y":0}]})");
    QCOMPARE(items().size(), 2);
    QPointer<PathStatusNodeItem> stays = itemOf(1);
    QPointer<PathStatusNodeItem> goes = itemOf(2);
    QCOMPARE(stays->position(), QPointF(100, -200));
    QCOMPARE(stays->objectName(), QStringLiteral("pathStatusNode"));

    setLayout(R"({"DATA":[{"id":1,"x":1.5,"y":2},{"id":3,"x":-1,"y":-1}]})");
    QCOMPARE(items().size(), 2);
    QVERIFY(goes.isNull());
    QCOMPARE(itemOf(1), stays.data());
    QCOMPARE(stays->position(), QPointF(150, -200));
    QCOMPARE(itemOf(3)->position(), QPointF(-100, 100));
}

// After thousands of points, an empty layout leaves no item behind.
void TestPathStatusLayer::emptyLayoutRemovesEveryItem()
{
    QByteArray points;
    for (int id = 1; id <= 2000; ++id)
        points += (points.isEmpty() ? "" : ",") + QByteArray(R"({"id":)") + QByteArray::number(id) + "}";
    setLayout(R"({"DATA":[)" + points + "]}");
    QTRY_COMPARE(items().size(), 2000);
    setLayout(R"({"DATA":[)" + points + "]}");
    QCOMPARE(items().size(), 2000);
    setLayout(R"({"DATA":[]})");
    QCOMPARE(items().size(), 0);
}

void TestPathStatusLayer::squareTakesTheStatusColour_data()
{
    QTest::addColumn<QByteArray>("statuses");
    QTest::addColumn<QColor>("color");
    QTest::newRow("new point") << QByteArray() << QColor("lightgrey");
    QTest::newRow("blocked") << QByteArray(R"({"id":7,"sts":1})") << QColor("red");
    QTest::newRow("free") << QByteArray(R"({"id":7,"sts":2})") << QColor("green");
    QTest::newRow("reserved") << QByteArray(R"({"id":7,"sts":3})") << QColor("yellow");
    QTest::newRow("back to none") << QByteArray(R"({"id":7,"sts":3},{"id":7,"sts":0})") << QColor("lightgrey");
    QTest::newRow("unknown keeps the colour") << QByteArray(R"({"id":7,"sts":2},{"id":7,"sts":9})")
                                              << QColor("green");
    QTest::newRow("negative keeps the colour") << QByteArray(R"({"id":7,"sts":1},{"id":7,"sts":-1})")
                                               << QColor("red");
}

void TestPathStatusLayer::squareTakesTheStatusColour()
{
    QFETCH(QByteArray, statuses);
    QFETCH(QColor, color);
    setLayout(R"({"DATA":[{"id":7}]})");
    const QByteArray status = R"({"STATUS":[)" + statuses + "]}";
    m_status->setStatus(status.constData(), unsigned(status.size()));
    QCOMPARE(itemOf(7)->color(), color);
}

void TestPathStatusLayer::labelsExistOnlyWhileShown()
{
    QQmlEngine engine;
    QQmlComponent declaration(&engine);
    declaration.setData("import QtQuick 2.15\nComponent { Text { objectName: \"label\"; text: parent.pathStatusData.id } }",
                        QUrl());
    std::unique_ptr<QObject> label(declaration.create());
    QVERIFY2(label, qPrintable(declaration.errorString()));
    m_layer->setLabelComponent(qobject_cast<QQmlComponent*>(label.get()));
    setLayout(R"({"DATA":[{"id":7},{"id":8}]})");
    QVERIFY(itemOf(7)->childItems().isEmpty());

    m_layer->setLabelsShown(true);
    for (int id : {7, 8}) {
        QCOMPARE(itemOf(id)->childItems().size(), 1);
        QCOMPARE(itemOf(id)->childItems().first()->property("text").toString(), QString::number(id));
    }
    setLayout(R"({"DATA":[{"id":7},{"id":9}]})");
    QCOMPARE(itemOf(9)->childItems().first()->property("text").toString(), QStringLiteral("9"));

    m_layer->setLabelsShown(false);
    for (PathStatusNodeItem* item : items())
        QVERIFY(item->childItems().isEmpty());
    m_layer->setLabelComponent(nullptr);
}

QTEST_MAIN(TestPathStatusLayer)
#include "tst_pathstatuslayer.moc"
