/*
 * Shows a PathStatusLayer in a real window and feeds its PathStatus with layout and status
 * documents. Squares are checked through the layer's own queries by point id, labels as child
 * items made from a QML component. A point at (x, y) is shown at (100x, -100y), and its label is
 * placed relative to that. Squares follow a document at once; the labels of a large layout need
 * several frames, so only those are waited for.
 */
#include "PathStatus.h"
#include "PathStatusData.h"
#include "PathStatusLayer.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

// The map layer of the path status: a square per point, kept while its point stays, at the point's place in the
// colour of its status, with a label only while labels show.
class TestPathStatusLayer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void secondLayoutMovesKeepsAndRemovesPoints();
    void removingEveryPointRemovesEverySquareAndLabel_data();
    void removingEveryPointRemovesEverySquareAndLabel();
    void squareTakesTheStatusColour_data();
    void squareTakesTheStatusColour();
    void labelsExistOnlyWhileShown();
    void labelsGoWithTheirPoints();
    void labelsOfReplacedPointsLeaveAtOnceAndGoAfterAFrame();
    void pathStatusThatGoesTakesItsPoints();

private:
    void setLayout(const QByteArray& document);
    void setStatus(const QByteArray& statuses);
    QPointF placeOf(int id) const;
    void showLabels();
    QList<QQuickItem*> labels() const;
    QQuickItem* labelOf(int id) const;

    std::unique_ptr<PathStatus> m_status;
    std::unique_ptr<QQuickWindow> m_window;
    // Owned by the window's content item and gone with the window.
    PathStatusLayer* m_layer = nullptr;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QObject> m_label;
};

// Runs once before all tests, as the backend has to be chosen before the first QQuickWindow is
// made.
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
    // Labels of a large layout come a slice per frame: the window draws.
    m_window->show();
    // Nothing is drawn before the window is exposed, and labels that come with the frames would
    // not appear.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestPathStatusLayer::cleanup()
{
    // The order matters: the window takes the layer and its labels, then the component they were
    // made from goes, then the engine behind both. The status goes last, so the layer never
    // outlives it here.
    m_window.reset();
    m_label.reset();
    m_engine.reset();
    m_status.reset();
}

void TestPathStatusLayer::setLayout(const QByteArray& document)
{
    m_status->setLayout(document.constData(), unsigned(document.size()));
}

void TestPathStatusLayer::setStatus(const QByteArray& statuses)
{
    // The argument is the inside of the array, so one call can carry several entries separated by
    // commas.
    const QByteArray document = R"({"STATUS":[)" + statuses + "]}";
    m_status->setStatus(document.constData(), unsigned(document.size()));
}

QPointF TestPathStatusLayer::placeOf(int id) const
{
    const QVariant place = m_layer->shownPlaceOf(id);
    // NaN equals no point, so a comparison with a point that is not shown fails instead of passing
    // for (0, 0).
    return place.isValid() ? place.toPointF() : QPointF(qQNaN(), qQNaN());
}

void TestPathStatusLayer::showLabels()
{
    // Kept as a member because the component and its labels need the engine for as long as they
    // exist.
    m_engine = std::make_unique<QQmlEngine>();
    QQmlComponent declaration(m_engine.get());
    // Declared in QML, as the map declares it: a component with the context it was made in.
    declaration.setData("import QtQuick 2.15\nComponent { Text { property int pointId; "
                        "objectName: \"pathStatusLabel\"; x: -10; y: -10; text: pointId } }",
                        QUrl());
    // The root of this QML is itself a Component, so create() returns a component and not yet a
    // label; the layer makes the labels from it.
    m_label.reset(declaration.create());
    // A failure here leaves only this helper, not the test that called it.
    QVERIFY2(m_label, qPrintable(declaration.errorString()));
    m_layer->setLabelComponent(qobject_cast<QQmlComponent*>(m_label.get()));
    m_layer->setLabelsShown(true);
}

QList<QQuickItem*> TestPathStatusLayer::labels() const
{
    QList<QQuickItem*> found;
    for (QQuickItem* child : m_layer->childItems()) {
        // The name set in the QML text tells labels from any other child of the layer.
        if (child->objectName() == QStringLiteral("pathStatusLabel"))
            found << child;
    }
    return found;
}

// Null when the point has no label. It searches all the children on each call.
QQuickItem* TestPathStatusLayer::labelOf(int id) const
{
    for (QQuickItem* label : labels()) {
        if (label->property("pointId").toInt() == id)
            return label;
    }
    return nullptr;
}

void TestPathStatusLayer::secondLayoutMovesKeepsAndRemovesPoints()
{
    setLayout(R"({"DATA":[{"id":1,"x":1,"y":2},{"id":2,"x":0,"y":0}]})");
    QCOMPARE(m_layer->shownPointCount(), 2);
    // x = 1, y = 2 becomes (100, -200): the y axis points down on the screen.
    QCOMPARE(placeOf(1), QPointF(100, -200));
    QCOMPARE(placeOf(2), QPointF(0, 0));

    // Covers all three cases at once: point 1 moves to x = 150, point 2 goes and point 3 is new.
    setLayout(R"({"DATA":[{"id":1,"x":1.5,"y":2},{"id":3,"x":-1,"y":-1}]})");
    QCOMPARE(m_layer->shownPointCount(), 2);
    // A point that is gone answers with an invalid variant, for its place as for its colour.
    QVERIFY(!m_layer->shownPlaceOf(2).isValid());
    QVERIFY(!m_layer->shownColorOf(2).isValid());
    QCOMPARE(placeOf(1), QPointF(150, -200));
    QCOMPARE(placeOf(3), QPointF(-100, 100));

    // The same layout again changes nothing.
    setLayout(R"({"DATA":[{"id":1,"x":1.5,"y":2},{"id":3,"x":-1,"y":-1}]})");
    QCOMPARE(m_layer->shownPointCount(), 2);
    QCOMPARE(placeOf(1), QPointF(150, -200));
}

void TestPathStatusLayer::removingEveryPointRemovesEverySquareAndLabel_data()
{
    QTest::addColumn<bool>("cleared");
    QTest::newRow("empty layout") << false;
    QTest::newRow("cleared") << true;
}

// After thousands of points, an empty layout or a cleared status leaves no square and no label behind.
void TestPathStatusLayer::removingEveryPointRemovesEverySquareAndLabel()
{
    QFETCH(bool, cleared);
    // Labels are on before the layout comes, so every point has to get one.
    showLabels();
    QByteArray points;
    for (int id = 1; id <= 2000; ++id)
        points += (points.isEmpty() ? "" : ",") + QByteArray(R"({"id":)") + QByteArray::number(id) + "}";
    setLayout(R"({"DATA":[)" + points + "]}");
    QCOMPARE(m_layer->shownPointCount(), 2000);
    // The squares are all there already, but 2000 labels are made over several frames.
    QTRY_COMPARE(labels().size(), 2000);
    // Sent again, the same points must not get a second square or label; the counts are checked
    // without a wait.
    setLayout(R"({"DATA":[)" + points + "]}");
    QCOMPARE(m_layer->shownPointCount(), 2000);
    QCOMPARE(labels().size(), 2000);

    if (cleared)
        m_status->clear();
    else
        setLayout(R"({"DATA":[]})");
    // Removal is not spread over frames: both counts are 0 as soon as the call returns.
    QCOMPARE(m_layer->shownPointCount(), 0);
    QCOMPARE(labels().size(), 0);
}

void TestPathStatusLayer::squareTakesTheStatusColour_data()
{
    QTest::addColumn<QByteArrayList>("statuses");
    QTest::addColumn<QColor>("color");
    // Without a status document a point has the colour of status 0.
    QTest::newRow("new point") << QByteArrayList() << QColor("lightgrey");
    QTest::newRow("blocked") << QByteArrayList{R"({"id":7,"sts":1})"} << QColor("red");
    QTest::newRow("free") << QByteArrayList{R"({"id":7,"sts":2})"} << QColor("green");
    QTest::newRow("reserved") << QByteArrayList{R"({"id":7,"sts":3})"} << QColor("yellow");
    QTest::newRow("back to none") << QByteArrayList{R"({"id":7,"sts":3})", R"({"id":7,"sts":0})"}
                                  << QColor("lightgrey");
    // Two entries for one point in the same document: the later one wins, so 3 and then 1 ends as
    // red.
    QTest::newRow("both in one document") << QByteArrayList{R"({"id":7,"sts":3},{"id":7,"sts":1})"}
                                          << QColor("red");
    // A status outside 0 to 3 has no colour of its own, and the square keeps its last one: 2 and
    // then 9 stays green.
    QTest::newRow("unknown keeps the colour") << QByteArrayList{R"({"id":7,"sts":2})", R"({"id":7,"sts":9})"}
                                              << QColor("green");
    QTest::newRow("negative keeps the colour") << QByteArrayList{R"({"id":7,"sts":1})", R"({"id":7,"sts":-1})"}
                                               << QColor("red");
}

// Each entry of `statuses` a status document of its own.
void TestPathStatusLayer::squareTakesTheStatusColour()
{
    QFETCH(QByteArrayList, statuses);
    QFETCH(QColor, color);
    setLayout(R"({"DATA":[{"id":7}]})");
    for (const QByteArray& status : statuses)
        setStatus(status);
    QCOMPARE(m_layer->shownColorOf(7).value<QColor>(), color);
}

void TestPathStatusLayer::labelsExistOnlyWhileShown()
{
    setLayout(R"({"DATA":[{"id":7,"x":1,"y":-1},{"id":8,"x":2,"y":-1}]})");
    showLabels();
    // The points were there before the component, so showing has made their labels; hiding takes
    // them away at once.
    m_layer->setLabelsShown(false);
    QVERIFY(labels().isEmpty());
    // A layout that comes while they are hidden makes none.
    setLayout(R"({"DATA":[{"id":7,"x":1,"y":-1},{"id":8,"x":3,"y":-1}]})");
    QCOMPARE(m_layer->shownPlaceOf(8).toPointF(), QPointF(300, 100));
    QVERIFY(labels().isEmpty());

    // Makes labels for the points present now, with point 8 at the place it took while they were
    // hidden.
    m_layer->setLabelsShown(true);
    QCOMPARE(labels().size(), 2);
    for (int id : {7, 8}) {
        QQuickItem* label = labelOf(id);
        QVERIFY(label);
        // The text is bound to pointId, so this shows that the layer gave each label the id of its
        // point.
        QCOMPARE(label->property("text").toString(), QString::number(id));
        // The component's own place, from the centre of the square.
        QCOMPARE(label->position(), placeOf(id) + QPointF(-10, -10));
    }
    // While labels show, a new point gets its label within the call, as the layout is small.
    setLayout(R"({"DATA":[{"id":7,"x":1,"y":-1},{"id":9,"x":0,"y":0}]})");
    QCOMPARE(labelOf(9)->property("text").toString(), QStringLiteral("9"));

    m_layer->setLabelsShown(false);
    QVERIFY(labels().isEmpty());
    // Taking the component away is accepted once no label is left.
    m_layer->setLabelComponent(nullptr);
}

// A label stays with its point: moved with it, gone with it.
void TestPathStatusLayer::labelsGoWithTheirPoints()
{
    showLabels();
    setLayout(R"({"DATA":[{"id":7,"x":1,"y":-1},{"id":8,"x":2,"y":-1}]})");
    // Tracks the objects themselves, so that a label made anew for point 7 would not pass for the
    // old one.
    QPointer<QQuickItem> stays = labelOf(7);
    QPointer<QQuickItem> goes = labelOf(8);
    QVERIFY(stays && goes);

    setLayout(R"({"DATA":[{"id":7,"x":1.5,"y":-1.25},{"id":9,"x":0,"y":0}]})");
    QVERIFY(!labels().contains(goes));
    QCOMPARE(labelOf(7), stays.data());
    // The point moves to (150, 125), and the label keeps its offset of (-10, -10) from there.
    QCOMPARE(stays->position(), QPointF(140, 115));
    QCOMPARE(labelOf(9)->position(), QPointF(-10, -10));
    QCOMPARE(labels().size(), 2);
}

// Of a large layout, a resend keeps every other point and brings as many new ones: the labels of the points gone
// leave the layer at once, the others stay as they are, and the ones that left are deleted once the window has
// synchronised the frame without them.
void TestPathStatusLayer::labelsOfReplacedPointsLeaveAtOnceAndGoAfterAFrame()
{
    const int count = 1000;
    showLabels();
    const auto layout = [](const QList<int>& ids) {
        QByteArray points;
        for (int id : ids)
            points += (points.isEmpty() ? "" : ",") + QByteArray(R"({"id":)") + QByteArray::number(id) + "}";
        return R"({"DATA":[)" + points + "]}";
    };
    QList<int> first;
    for (int id = 1; id <= count; ++id)
        first << id;
    setLayout(layout(first));
    QTRY_COMPARE(labels().size(), count);
    // QPointers, as the test has to see both that a label still exists and, later, that it was
    // deleted.
    QHash<int, QPointer<QQuickItem>> before;
    for (QQuickItem* label : labels())
        before.insert(label->property("pointId").toInt(), label);

    QList<int> second;
    // The 500 even ids stay and 1001 to 1500 are new, so the total is 1000 again and a count alone
    // could not tell a kept label from a new one.
    for (int id = 2; id <= count; id += 2)
        second << id;
    for (int id = count + 1; id <= count + count / 2; ++id)
        second << id;
    setLayout(layout(second));
    for (auto label = before.cbegin(); label != before.cend(); ++label) {
        // Every label still exists here, including the odd ones that have left the layer: both
        // their parent item and their owner are cleared, but the deletion waits.
        QVERIFY(label.value());
        const bool stays = label.key() % 2 == 0;
        QCOMPARE(label.value()->parentItem() == m_layer, stays);
        QCOMPARE(label.value()->parent() == m_layer, stays);
    }
    // The 500 new labels may take several frames to come.
    QTRY_COMPARE(labels().size(), count);
    for (int id : second)
        QVERIFY2(labelOf(id), qPrintable(QString::number(id)));

    // Set up before the update is asked for, so the signal cannot be missed. The update forces a
    // frame even if nothing else calls for one.
    QSignalSpy synchronised(m_window.get(), &QQuickWindow::afterSynchronizing);
    m_window->update();
    QVERIFY(synchronised.wait());
    for (auto label = before.cbegin(); label != before.cend(); ++label) {
        // The even ids have to keep the very same label object; the odd ones are deleted soon
        // after the frame, which needs the event loop to run.
        if (label.key() % 2 == 0)
            QCOMPARE(labelOf(label.key()), label.value().data());
        else
            QTRY_VERIFY(!label.value());
    }
}

// The points go with their path status, without a layout that says so.
void TestPathStatusLayer::pathStatusThatGoesTakesItsPoints()
{
    showLabels();
    setLayout(R"({"DATA":[{"id":7,"x":1,"y":-1},{"id":8,"x":2,"y":-1}]})");
    QCOMPARE(labels().size(), 2);
    // Destroys the status while the layer still shows its points; squares and labels have to be
    // gone before the next line.
    m_status.reset();
    QCOMPARE(m_layer->shownPointCount(), 0);
    QVERIFY(labels().isEmpty());
    // One more frame has to be drawn to the end with no status behind the layer.
    QSignalSpy frames(m_window.get(), &QQuickWindow::frameSwapped);
    m_window->update();
    QVERIFY(frames.wait());
}

// The window and its labels need a GUI application.
QTEST_MAIN(TestPathStatusLayer)
#include "tst_pathstatuslayer.moc"
