// The frame slicer's waiting list: objects are made in the order they came, those deleted while waiting are
// skipped, and a list that no frame drains keeps no more than a few times the objects still alive.
#include "FrameSlicer.h"

#include <QQuickItem>
#include <QtTest>

#include <memory>
#include <vector>

class TestFrameSlicer : public QObject
{
    Q_OBJECT

private slots:
    void documentsWithoutFramesKeepTheListBoundedAndInOrder();
    void objectsDeletedWhileWaitingAreSkipped();
};

namespace {

// A slicer of an item without a window, which draws no frames as a minimised one: it records what it hands over.
struct Slicing
{
    QQuickItem item;
    QVector<QObject*> made;
    FrameSlicer slicer{item, [this](QObject* object) {
                           made << object;
                           return true;
                       }};

    // Takes slices until the slicer has handed over that many objects.
    void takeAll(int expected)
    {
        for (int slices = 0; made.size() < expected && slices < 1000; ++slices)
            slicer.takeSlice();
    }
};

} // namespace

void TestFrameSlicer::documentsWithoutFramesKeepTheListBoundedAndInOrder()
{
    // Only the documents come, no frames.
    Slicing slicing;
    FrameSlicer& slicer = slicing.slicer;
    const int perDocument = 50;
    std::vector<std::unique_ptr<QObject>> live;
    for (int document = 0; document < 200; ++document) {
        // Each document replaces the drawings of the one before with fresh ones, announced one at a time.
        live.clear();
        for (int i = 0; i < perDocument; ++i) {
            live.push_back(std::make_unique<QObject>());
            slicer.append({live.back().get()});
        }
        QVERIFY2(slicer.listedCount() <= 3 * perDocument, qPrintable(QString::number(slicer.listedCount())));
    }

    slicing.takeAll(perDocument);
    QCOMPARE(slicing.made.size(), perDocument);
    for (int i = 0; i < perDocument; ++i)
        QCOMPARE(slicing.made.at(i), live.at(i).get());
}

void TestFrameSlicer::objectsDeletedWhileWaitingAreSkipped()
{
    Slicing slicing;
    FrameSlicer& slicer = slicing.slicer;
    std::vector<std::unique_ptr<QObject>> objects;
    for (int i = 0; i < 6; ++i)
        objects.push_back(std::make_unique<QObject>());
    slicer.append({objects[0].get(), objects[1].get(), objects[2].get()});
    objects[1].reset();
    // Tidied on the way, the list keeps the order the objects came in.
    slicer.append({objects[3].get(), objects[4].get()});
    objects[3].reset();
    slicer.append({objects[5].get()});

    slicing.takeAll(4);
    QCOMPARE(slicing.made, (QVector<QObject*>{objects[0].get(), objects[2].get(), objects[4].get(), objects[5].get()}));
    QCOMPARE(slicer.listedCount(), 0);
}

QTEST_MAIN(TestFrameSlicer)
#include "tst_frameslicer.moc"
