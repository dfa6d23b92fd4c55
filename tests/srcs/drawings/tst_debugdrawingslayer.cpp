// The drawings' map layer: each line, circle and text drawing gets one item at its place in the scene, kept while its
// key stays and moved by a resend, gone with its drawing; a line or circle outside the window gets its item only once
// it reaches into it, and an item outside the window is left out of the picture;
// circles that look alike share one picture, which goes when no circle shows it; a text takes only its own keys, its
// type size is bounded and its picture has no more pixels than the zoom shows; a large document's items come a slice
// per frame.
#include "apptest_images.h"

#include "CirclePictures.h"
#include "DebugDrawingsLayer.h"
#include "DebugObjects.h"
#include "DebugTextItem.h"
#include "DebugTextLook.h"
#include "LineDebugObject.h"
#include "MapViewCuller.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSGTexture>
#include <QtTest>

#include <algorithm>
#include <memory>

class tst_DebugDrawingsLayer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void linesAndCirclesStandAtTheirPlaces();
    void resendKeepsAndMovesTheItems();
    void kindChangeReplacesTheItem();
    void kindChangeWithinOneDocumentGivesOneItem();
    void textTakesOnlyItsKeys();
    void textPictureShowsTheText();
    void textPixelSizeIsBounded_data();
    void textPixelSizeIsBounded();
    void textPictureFollowsTheZoom();
    void imagesAreLeftToTheirViews();
    void drawingsOutsideTheWindowGetItemsOnceTheyReachIt();
    void drawingsOutsideTheWindowGoWithoutAnItem();
    void itemsMadeLaterStackInTheOrderTheDrawingsWereMade();
    void largeDocumentComesInSlices();
    void drawingRemovedWhileWaitingGetsNoItem();
    void drawingSetOnItsOwnComesWithTheNextFrame();
    void circlePicture_data();
    void circlePicture();
    void alikeCirclesShareOnePicture();
    void drawingsOutliveTheirItems();
    void drawingsOutsideTheWindowOutliveTheLayer();

private:
    void showWindow();
    void cullItemsOutsideTheWindow();
    QList<QQuickItem*> items(const QString& name) const;
    QQuickItem* item(const QString& name, const char* data, const QString& key) const;

    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<DebugObjects> m_drawings;
    std::unique_ptr<MapViewCuller> m_culler;
    DebugDrawingsLayer* m_layer = nullptr;
};

void tst_DebugDrawingsLayer::initTestCase()
{
    // The renderer the map draws with on machines without graphics hardware.
    QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
}

void tst_DebugDrawingsLayer::init()
{
    m_window = std::make_unique<QQuickWindow>();
    m_window->resize(400, 300);
    m_drawings = std::make_unique<DebugObjects>();
    m_layer = new DebugDrawingsLayer(m_window->contentItem());
    m_layer->setDrawings(m_drawings.get());
}

void tst_DebugDrawingsLayer::cleanup()
{
    m_culler.reset();
    m_drawings.reset();
    m_window.reset();
}

QList<QQuickItem*> tst_DebugDrawingsLayer::items(const QString& name) const
{
    QList<QQuickItem*> named;
    for (QQuickItem* child : m_layer->childItems()) {
        if (child->objectName() == name)
            named.append(child);
    }
    return named;
}

QQuickItem* tst_DebugDrawingsLayer::item(const QString& name, const char* data, const QString& key) const
{
    for (QQuickItem* candidate : items(name)) {
        auto* drawing = candidate->property(data).value<DebugObject*>();
        if (drawing && drawing->key() == key)
            return candidate;
    }
    return nullptr;
}

void tst_DebugDrawingsLayer::linesAndCirclesStandAtTheirPlaces()
{
    m_drawings->loadData(2, R"({"lines":[{"key":"l","x0":0,"y0":0,"x1":1,"y1":1,"width":0.1,"color":"red"}],)"
                            R"("circles":[{"key":"c","x":1,"y":1,"radius":0.5,"lineWidth":0.05,)"
                            R"("color":"blue","fillColor":"white"}]})",
                         {});
    QQuickItem* line = item(QStringLiteral("debugVisLine"), "debugLineData", QStringLiteral("l"));
    QVERIFY(line);
    QVERIFY(qAbs(line->width() - 141.42) < 0.01);
    QCOMPARE(line->height(), 10.0);
    QCOMPARE(line->rotation(), -45.0);
    QCOMPARE(line->x() + line->width() / 2, 50.0);
    QCOMPARE(line->y() + line->height() / 2, -50.0);
    QCOMPARE(line->property("color").value<QColor>(), QColor(Qt::red));

    QQuickItem* circle = item(QStringLiteral("debugVisCircle"), "debugCircleData", QStringLiteral("c"));
    QVERIFY(circle);
    QCOMPARE(circle->position(), QPointF(50, -150));
    QCOMPARE(circle->size(), QSizeF(100, 100));
    QCOMPARE(circle->property("radius").toDouble(), 50.0);
    QCOMPARE(circle->property("borderWidth").toDouble(), 5.0);
    QCOMPARE(circle->property("borderColor").value<QColor>(), QColor(Qt::blue));
    QCOMPARE(circle->property("color").value<QColor>(), QColor(Qt::white));
    QCOMPARE(line->z(), 1.0);
    QCOMPARE(circle->z(), 1.0);
}

void tst_DebugDrawingsLayer::resendKeepsAndMovesTheItems()
{
    m_drawings->loadData(-1, R"({"lines":[{"key":"a","x1":1},{"key":"b","x1":1}],"circles":[{"key":"c","radius":1}]})",
                         {});
    QQuickItem* a = item(QStringLiteral("debugVisLine"), "debugLineData", QStringLiteral("a"));
    QQuickItem* c = item(QStringLiteral("debugVisCircle"), "debugCircleData", QStringLiteral("c"));
    QPointer<QQuickItem> b = item(QStringLiteral("debugVisLine"), "debugLineData", QStringLiteral("b"));
    QVERIFY(a && b && c);

    m_drawings->loadData(-1, R"({"lines":[{"key":"a","y0":2,"x1":1,"y1":2}],"circles":[{"key":"c","x":3,"radius":1}]})",
                         {});
    QCOMPARE(item(QStringLiteral("debugVisLine"), "debugLineData", QStringLiteral("a")), a);
    QCOMPARE(item(QStringLiteral("debugVisCircle"), "debugCircleData", QStringLiteral("c")), c);
    QCOMPARE(a->y() + a->height() / 2, -200.0);
    QCOMPARE(c->x(), 200.0);
    QVERIFY(!b);
    QCOMPARE(m_layer->childItems().size(), 2);

    m_drawings->loadData(-1, "{}", {});
    QVERIFY(m_layer->childItems().isEmpty());
}

void tst_DebugDrawingsLayer::kindChangeReplacesTheItem()
{
    m_drawings->loadData(1, R"({"lines":[{"key":"k","x1":1}]})", {});
    QCOMPARE(items(QStringLiteral("debugVisLine")).size(), 1);
    m_drawings->loadData(1, R"({"circles":[{"key":"k","radius":1}]})", {});
    QVERIFY(items(QStringLiteral("debugVisLine")).isEmpty());
    QVERIFY(item(QStringLiteral("debugVisCircle"), "debugCircleData", QStringLiteral("k")));
    QCOMPARE(m_layer->childItems().size(), 1);
}

// The line of the key goes before its item is made: only the circle gets one.
void tst_DebugDrawingsLayer::kindChangeWithinOneDocumentGivesOneItem()
{
    m_drawings->loadData(1, R"({"lines":[{"key":"k","x1":1}],"circles":[{"key":"k","radius":1}]})", {});
    QVERIFY(item(QStringLiteral("debugVisCircle"), "debugCircleData", QStringLiteral("k")));
    QCOMPARE(m_layer->childItems().size(), 1);
}

void tst_DebugDrawingsLayer::textTakesOnlyItsKeys()
{
    m_drawings->loadData(2, R"({"texts":[{"key":"t","text":"<b>A</b>","x":1,"y":2,"font.pixelSize":20,)"
                            R"("color":"red","visible":false,"width":999,"nothing.here":3}]})",
                         {});
    QQuickItem* text = item(QStringLiteral("debugVisText"), "debugTextData", QStringLiteral("t"));
    QVERIFY(text);
    QCOMPARE(text->property("text").toString(), QStringLiteral("<b>A</b>"));
    QCOMPARE(text->property("textFormat").toInt(), int(Qt::PlainText));
    QCOMPARE(text->position(), QPointF(100, -200));
    QCOMPARE(text->property("font").value<QFont>().pixelSize(), 20);
    QCOMPARE(text->property("color").value<QColor>(), QColor(Qt::red));
    QVERIFY(text->width() != 999);
    QVERIFY(text->isVisible());

    // A resend that names only the text keeps the rest of the look and the place.
    const qreal width = text->width();
    m_drawings->loadData(2, R"({"texts":[{"key":"t","text":"<b>A</b><b>B</b>"}]})", {});
    QCOMPARE(item(QStringLiteral("debugVisText"), "debugTextData", QStringLiteral("t")), text);
    QCOMPARE(text->property("color").value<QColor>(), QColor(Qt::red));
    QCOMPARE(text->position(), QPointF(100, -200));
    QVERIFY(text->width() > width);
}

void tst_DebugDrawingsLayer::textPictureShowsTheText()
{
    DebugTextLook look;
    look.apply({{QStringLiteral("text"), QStringLiteral("M")},
                {QStringLiteral("font.pixelSize"), 20},
                {QStringLiteral("color"), QStringLiteral("red")}});
    const QSizeF size = look.size();
    QVERIFY(size.width() > 5 && size.height() >= 20);
    const QImage picture = look.picture(2).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(picture.size(), (2 * size).toSize());
    int red = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            red += pixel == qRgb(255, 0, 0) ? 1 : 0;
            QCOMPARE(qGreen(pixel), 0);
        }
    }
    QVERIFY(red > 20);

    // However long a text, its picture stays bounded.
    look.apply({{QStringLiteral("text"), QString(100000, QLatin1Char('M'))}});
    const QImage longest = look.picture(2);
    QVERIFY(longest.width() <= 2048 && longest.height() <= 2048);
}

void tst_DebugDrawingsLayer::textPixelSizeIsBounded_data()
{
    QTest::addColumn<int>("given");
    QTest::addColumn<int>("drawn");
    QTest::newRow("label") << 20 << 20;
    QTest::newRow("at the bound") << 500 << 500;
    QTest::newRow("huge") << 1000 << 500;
    QTest::newRow("giant") << 2000000000 << 500;
}

void tst_DebugDrawingsLayer::textPixelSizeIsBounded()
{
    QFETCH(int, given);
    QFETCH(int, drawn);
    m_drawings->loadData(2, QStringLiteral(R"({"texts":[{"key":"t","text":"W","x":0,"y":0,"font.pixelSize":%1}]})")
                                .arg(given)
                                .toUtf8(),
                         {});
    QQuickItem* text = item(QStringLiteral("debugVisText"), "debugTextData", QStringLiteral("t"));
    QVERIFY(text);
    QCOMPARE(text->property("font").value<QFont>().pixelSize(), drawn);
    QVERIFY(text->height() >= drawn);
    QVERIFY(text->height() < 2 * drawn);
}

void tst_DebugDrawingsLayer::textPictureFollowsTheZoom()
{
    cullItemsOutsideTheWindow();
    showWindow();
    m_drawings->loadData(2, R"({"texts":[{"key":"t","text":"Lift","x":0.5,"y":-0.5,"font.pixelSize":40}]})", {});
    auto* text = qobject_cast<DebugTextItem*>(item(QStringLiteral("debugVisText"), "debugTextData", QStringLiteral("t")));
    QVERIFY(text);
    const qreal screen = m_window->effectiveDevicePixelRatio();
    // At the scene's size and above, the full detail; a map zoomed out has each text drawn at the size it shows.
    const auto detailAt = [&](qreal zoom) {
        m_layer->setScale(zoom);
        QSignalSpy culled(m_culler.get(), &MapViewCuller::viewCulled);
        m_culler->viewChanged();
        return culled.wait() ? text->pictureDetail() : -1;
    };
    QCOMPARE(text->pictureDetail(), 2.0);
    QCOMPARE(detailAt(4 / screen), 2.0);
    QCOMPARE(detailAt(0.25 / screen), 0.5);
    QCOMPARE(detailAt(0.2 / screen), 0.5);
    QCOMPARE(detailAt(1 / screen), 2.0);
}

void tst_DebugDrawingsLayer::imagesAreLeftToTheirViews()
{
    const QByteArray payload = apptest::png(apptest::filled(QSize(2, 2), Qt::blue));
    QSignalSpy announced(m_layer, &DebugDrawingsLayer::imageAdded);
    m_drawings->loadData(1, QStringLiteral(R"({"images":[{"key":"j","offset":0,"size":%1}]})")
                                .arg(payload.size())
                                .toUtf8(),
                         payload);
    QCOMPARE(announced.count(), 1);
    QCOMPARE(announced.at(0).at(0).value<DebugObject*>(), m_drawings->getObject(1, QStringLiteral("j")).value<DebugObject*>());
    QVERIFY(m_layer->childItems().isEmpty());
}

void tst_DebugDrawingsLayer::drawingsOutsideTheWindowGetItemsOnceTheyReachIt()
{
    cullItemsOutsideTheWindow();
    showWindow();
    // The window shows scene x 0..400 and y 0..300; y in metres grows upwards.
    m_drawings->loadData(-1, R"({"lines":[{"key":"near","x0":1,"y0":-1,"x1":2,"y1":-1},)"
                             R"({"key":"farLine","x0":50,"y0":-1,"x1":51,"y1":-1}],)"
                             R"("circles":[{"key":"farCircle","x":1,"y":-50,"radius":0.2}]})",
                         {});
    QQuickItem* near = item(QStringLiteral("debugVisLine"), "debugLineData", QStringLiteral("near"));
    QVERIFY(near);
    QVERIFY(near->isVisible());
    QVERIFY(!item(QStringLiteral("debugVisLine"), "debugLineData", QStringLiteral("farLine")));
    QVERIFY(!item(QStringLiteral("debugVisCircle"), "debugCircleData", QStringLiteral("farCircle")));
    QCOMPARE(m_layer->outsideCount(), 2);

    // Moved into the window: given its item.
    m_drawings->loadData(-1, R"({"lines":[{"key":"near","x0":1,"y0":-1,"x1":2,"y1":-1},)"
                             R"({"key":"farLine","x0":1,"y0":-2,"x1":2,"y1":-2}],)"
                             R"("circles":[{"key":"farCircle","x":1,"y":-50,"radius":0.2}]})",
                         {});
    QTRY_VERIFY(item(QStringLiteral("debugVisLine"), "debugLineData", QStringLiteral("farLine")));
    QVERIFY(item(QStringLiteral("debugVisLine"), "debugLineData", QStringLiteral("farLine"))->isVisible());

    // The view moves down to the circle: it is given its item, and the lines' items stay, hidden.
    m_layer->setY(-4800);
    m_culler->viewChanged();
    QTRY_VERIFY(item(QStringLiteral("debugVisCircle"), "debugCircleData", QStringLiteral("farCircle")));
    QVERIFY(item(QStringLiteral("debugVisCircle"), "debugCircleData", QStringLiteral("farCircle"))->isVisible());
    QCOMPARE(m_layer->outsideCount(), 0);
    QTRY_VERIFY(!near->isVisible());
    QCOMPARE(item(QStringLiteral("debugVisLine"), "debugLineData", QStringLiteral("near")), near);
}

void tst_DebugDrawingsLayer::itemsMadeLaterStackInTheOrderTheDrawingsWereMade()
{
    cullItemsOutsideTheWindow();
    showWindow();
    // Made in this order: the far line, then a circle and a text where the line will come.
    m_drawings->loadData(-1, R"({"lines":[{"key":"line","x0":50,"y0":-1,"x1":51,"y1":-1}],)"
                             R"("circles":[{"key":"circle","x":1,"y":-1,"radius":0.5}],)"
                             R"("texts":[{"key":"text","text":"T","x":1,"y":-1}]})",
                         {});
    m_drawings->loadData(-1, R"({"lines":[{"key":"line","x0":0.5,"y0":-1,"x1":1.5,"y1":-1}],)"
                             R"("circles":[{"key":"circle","x":1,"y":-1,"radius":0.5}],)"
                             R"("texts":[{"key":"text","text":"T","x":1,"y":-1}]})",
                         {});
    QTRY_VERIFY(item(QStringLiteral("debugVisLine"), "debugLineData", QStringLiteral("line")));
    // Drawn under the circle and the text, as if it had had its item from the start.
    QCOMPARE(m_layer->childItems(),
             (QList<QQuickItem*>{item(QStringLiteral("debugVisLine"), "debugLineData", QStringLiteral("line")),
                                 item(QStringLiteral("debugVisCircle"), "debugCircleData", QStringLiteral("circle")),
                                 item(QStringLiteral("debugVisText"), "debugTextData", QStringLiteral("text"))}));
}

void tst_DebugDrawingsLayer::drawingsOutsideTheWindowGoWithoutAnItem()
{
    cullItemsOutsideTheWindow();
    m_drawings->loadData(-1, R"({"lines":[{"key":"far","x0":50,"y0":-1,"x1":51,"y1":-1}]})", {});
    QCOMPARE(m_layer->outsideCount(), 1);
    m_drawings->loadData(-1, R"({})", {});
    QCOMPARE(m_layer->outsideCount(), 0);
    QVERIFY(m_layer->childItems().isEmpty());
}

namespace {

// Texts of a few words each, one a metre apart along a row below the window: each costs its layout, so that
// their items take many times a frame to make on any machine.
QByteArray manyTexts(int count)
{
    QByteArray texts;
    for (int i = 0; i < count; ++i) {
        texts += QStringLiteral(R"(,{"key":"t%1","x":%1,"y":-100,"text":"Waiting at station %1 for the lift to come down"})")
                     .arg(i)
                     .toUtf8();
    }
    return "{\"texts\":[" + texts.mid(1) + "]}";
}

} // namespace

void tst_DebugDrawingsLayer::showWindow()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void tst_DebugDrawingsLayer::cullItemsOutsideTheWindow()
{
    m_culler = std::make_unique<MapViewCuller>();
    m_culler->setLayers({QVariant::fromValue(static_cast<QQuickItem*>(m_layer))});
    m_culler->setItemNames({QStringLiteral("debugVisLine"), QStringLiteral("debugVisCircle"), QStringLiteral("debugVisText")});
    m_layer->setViewCuller(m_culler.get());
}

void tst_DebugDrawingsLayer::largeDocumentComesInSlices()
{
    // The slices after the first come before the frames of a shown window.
    cullItemsOutsideTheWindow();
    showWindow();
    QVector<int> itemsAtFrames;
    // Goes before the list it fills: a frame announced late finds no receiver.
    QObject frameWatch;
    connect(m_window.get(), &QQuickWindow::frameSwapped, &frameWatch,
            [&] { itemsAtFrames << m_layer->childItems().size(); });
    const int count = 10000;
    m_drawings->loadData(-1, manyTexts(count), {});
    // The first slice at once, the rest over the next frames.
    const int atOnce = m_layer->childItems().size();
    QVERIFY(atOnce > 0);
    QVERIFY(atOnce < count);
    QTRY_COMPARE_WITH_TIMEOUT(m_layer->childItems().size(), count, 30000);
    QVERIFY(item(QStringLiteral("debugVisText"), "debugTextData", QStringLiteral("t9999")));
    // The first frame takes the first slice alone: the next one waits until that frame is synchronised.
    QVERIFY(!itemsAtFrames.isEmpty());
    QCOMPARE(itemsAtFrames.first(), atOnce);
    // Frames were drawn while items were still coming.
    QVERIFY(std::any_of(itemsAtFrames.cbegin(), itemsAtFrames.cend(),
                        [&](int shown) { return shown > atOnce && shown < count; }));
}

void tst_DebugDrawingsLayer::drawingRemovedWhileWaitingGetsNoItem()
{
    cullItemsOutsideTheWindow();
    showWindow();
    m_drawings->loadData(-1, manyTexts(10000), {});
    QVERIFY(m_layer->childItems().size() < 10000);
    // The texts go; one of the waiting keys comes back as a circle.
    m_drawings->loadData(-1, R"({"circles":[{"key":"t9999","radius":1}]})", {});
    QTRY_VERIFY(item(QStringLiteral("debugVisCircle"), "debugCircleData", QStringLiteral("t9999")));
    // Frames after the last slice make nothing more.
    QSignalSpy frames(m_window.get(), &QQuickWindow::frameSwapped);
    for (int frame = 0; frame < 3; ++frame) {
        m_window->update();
        QVERIFY(frames.wait());
    }
    QCOMPARE(m_layer->childItems().size(), 1);
}

void tst_DebugDrawingsLayer::drawingSetOnItsOwnComesWithTheNextFrame()
{
    showWindow();
    m_drawings->setLine(-1, QString(), QStringLiteral("own"), 0, 0, 1, 0, QStringLiteral("red"), 0.1);
    QTRY_VERIFY(item(QStringLiteral("debugVisLine"), "debugLineData", QStringLiteral("own")));
    QCOMPARE(m_layer->childItems().size(), 1);
}

void tst_DebugDrawingsLayer::circlePicture_data()
{
    QTest::addColumn<qreal>("diameter");
    QTest::addColumn<qreal>("outlineWidth");
    QTest::addColumn<int>("side");
    QTest::addColumn<QRgb>("centre");
    QTest::addColumn<QRgb>("nearEdge");

    const QRgb white = qRgb(255, 255, 255), blue = qRgb(0, 0, 255);
    // Drawn at twice the scene size, rounded up to a power of two.
    QTest::newRow("outline and fill") << 40.0 << 4.0 << 128 << white << blue;
    QTest::newRow("no outline") << 40.0 << 0.0 << 128 << white << white;
    QTest::newRow("outline wider than the radius") << 40.0 << 30.0 << 128 << blue << blue;
    QTest::newRow("tiny") << 1.0 << 0.0 << 8 << white << white;
    QTest::newRow("huge, bounded") << 5000.0 << 500.0 << 256 << white << blue;
}

void tst_DebugDrawingsLayer::circlePicture()
{
    QFETCH(qreal, diameter);
    QFETCH(qreal, outlineWidth);
    QFETCH(int, side);
    QFETCH(QRgb, centre);
    QFETCH(QRgb, nearEdge);

    const CirclePictures::Look look = CirclePictures::look(diameter, outlineWidth, Qt::white, Qt::blue);
    QCOMPARE(look.side, side);
    const QImage picture = CirclePictures::picture(look).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(picture.size(), QSize(side, side));
    QCOMPARE(picture.pixel(side / 2, side / 2), centre);
    // Just inside the edge, on the horizontal through the centre.
    QCOMPARE(picture.pixel(side / 2, 1), nearEdge);
    // The corners lie outside the circle.
    QCOMPARE(qAlpha(picture.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(picture.pixel(side - 1, side - 1)), 0);
}

void tst_DebugDrawingsLayer::alikeCirclesShareOnePicture()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QTRY_VERIFY(m_window->isSceneGraphInitialized());
    CirclePictures pictures;
    const CirclePictures::Look look = CirclePictures::look(40, 4, Qt::white, Qt::blue);
    QSharedPointer<QSGTexture> first = pictures.texture(m_window.get(), look);
    QVERIFY(first);
    QSharedPointer<QSGTexture> second = pictures.texture(m_window.get(), look);
    QCOMPARE(second, first);
    const QSharedPointer<QSGTexture> other =
        pictures.texture(m_window.get(), CirclePictures::look(40, 4, Qt::white, Qt::red));
    QVERIFY(other != first);

    // No circle shows it any more: the picture goes.
    const QWeakPointer<QSGTexture> shown = first;
    first.reset();
    second.reset();
    QVERIFY(shown.isNull());
    QVERIFY(pictures.texture(m_window.get(), look));
}

// The map may go before the drawings it shows: they then tell their changes and their end to nobody.
void tst_DebugDrawingsLayer::drawingsOutliveTheirItems()
{
    m_drawings->loadData(-1, R"({"lines":[{"key":"a","x1":1}],"circles":[{"key":"c","radius":1}]})", {});
    QPointer<QQuickItem> line = item(QStringLiteral("debugVisLine"), "debugLineData", QStringLiteral("a"));
    QVERIFY(line);
    m_window.reset();
    QVERIFY(!line);

    m_drawings->loadData(-1, R"({"lines":[{"key":"a","x1":5}]})", {});
    QCOMPARE(m_drawings->getObject(-1, QStringLiteral("a")).value<LineDebugObject*>()->x1(), 5.0);
    m_drawings->loadData(-1, "{}", {});
    QVERIFY(!m_drawings->getObject(-1, QStringLiteral("a")).value<DebugObject*>());
}

void tst_DebugDrawingsLayer::drawingsOutsideTheWindowOutliveTheLayer()
{
    cullItemsOutsideTheWindow();
    m_drawings->loadData(-1, R"({"lines":[{"key":"far","x0":50,"y0":-1,"x1":51,"y1":-1}]})", {});
    QCOMPARE(m_layer->outsideCount(), 1);
    m_window.reset();

    m_drawings->loadData(-1, R"({"lines":[{"key":"far","x0":1,"y0":-1,"x1":2,"y1":-1}]})", {});
    QCOMPARE(qobject_cast<LineDebugObject*>(m_drawings->object(-1, QStringLiteral("far")))->x0(), 1.0);
    m_drawings->loadData(-1, "{}", {});
    QVERIFY(!m_drawings->object(-1, QStringLiteral("far")));
}

QTEST_MAIN(tst_DebugDrawingsLayer)

#include "tst_debugdrawingslayer.moc"
