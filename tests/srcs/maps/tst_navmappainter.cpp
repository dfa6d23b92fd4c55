/*
 * Edits a navigation map through NavMapPainter and checks the working image, the notifications and
 * the PNG that reaches a fleet peer. MapProvider supplies the map, startEditing makes it the
 * working image, and drawPoint, filterNavMap and resetNavMap change that image until acceptChanges
 * uploads it or rejectChanges drops it. The painter, provider and notifier are global instances
 * made once for the whole run, so the working image outlives each test. The test for the null
 * image therefore has to come first, and later tests set their own starting image.
 */
#include "apptest_fleet.h"
#include "apptest_images.h"

#include "MapProvider.h"
#include "MapProviderNotifier.h"
#include "NavMapPainter.h"

#include <QtTest>

using apptest::FleetFixture;

namespace {

const QRgb white = 0xFFFFFFFF;
const QRgb black = 0xFF000000;
const QRgb red = 0xFFFF0000;

// Valid between initTestCase and cleanupTestCase, which create and delete the instance.
NavMapPainter& painter() { return *NavMapPainter::_impl; }

QImage filled(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

/// Serves `map` as the navigation map and starts editing it.
void edit(const QImage& map)
{
    // The map has to be in place first, because startEditing takes whatever the provider serves at
    // that moment.
    MapProvider::_impl->setNavigationMap(map);
    painter().startEditing();
}

// Matches the full value including alpha, so 0 finds transparent pixels and not opaque black. The
// result is in scan order, rows from the top, which the filter test relies on when it compares
// lists.
QList<QPoint> pixelsOf(const QImage& image, QRgb colour)
{
    QList<QPoint> pixels;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == colour)
                pixels << QPoint(x, y);
        }
    }
    return pixels;
}

} // namespace

class TestNavMapPainter : public QObject
{
    Q_OBJECT

private slots:
    // A failure in here makes QtTest skip the test functions, so none of them runs without a
    // connected peer.
    void initTestCase();
    void cleanupTestCase();

    void nullUntilEditingStarts();
    void drawPointPaintsASquare_data();
    void drawPointPaintsASquare();
    void paintingNeverChangesTheServedMap();
    void filter_data();
    void filter();
    void everyChangeNotifies();
    void acceptSendsThePng();
    void resetThenAcceptSendsTheLocalisationMap();
    void nothingIsSentForAnEmptyImageOrThePlaceholder();

private:
    /// Accepts and returns the PNG the fleet peer received, or nothing when no upload arrived before a marker.
    QByteArray acceptAndReceive();
    std::unique_ptr<FleetFixture> m_fleet;
};

void TestNavMapPainter::initTestCase()
{
    apptest::useTestSettings("tst_navmappainter");
    m_fleet = std::make_unique<FleetFixture>();
    NavMapPainter::_impl = new NavMapPainter;
    MapProvider::_impl = new MapProvider;
    MapProviderNotifier::_impl = new MapProviderNotifier;
    QVERIFY(m_fleet->connectToNewPeer());
}

void TestNavMapPainter::cleanupTestCase()
{
    // Taken down in the reverse order of creation, with the fleet connection last.
    delete MapProviderNotifier::_impl;
    delete MapProvider::_impl;
    delete NavMapPainter::_impl;
    m_fleet.reset();
}

void TestNavMapPainter::nullUntilEditingStarts()
{
    // Holds because no earlier test has started editing on the shared painter.
    QVERIFY(painter().image().isNull());
    // Painting on nothing changes nothing and does not crash.
    painter().drawPoint(1, 1, true);
    painter().filterNavMap();
    QVERIFY(painter().image().isNull());
}

void TestNavMapPainter::drawPointPaintsASquare_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<bool>("forbidden");
    QTest::addColumn<QPoint>("centre");
    QTest::newRow("free, truncated") << 12.9 << 40.2 << false << QPoint(12, 40);
    // Truncation goes towards zero, so -0.5 lands on pixel 0; rounding down would give -1, outside
    // the image.
    QTest::newRow("forbidden at the border") << -0.5 << 3.0 << true << QPoint(0, 3);
}

void TestNavMapPainter::drawPointPaintsASquare()
{
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(bool, forbidden);
    QFETCH(QPoint, centre);
    // A fully transparent start keeps painted pixels apart from untouched ones for both brush
    // colours.
    edit(filled(60, 60, 0));
    painter().drawPoint(x, y, forbidden);
    const QImage image = painter().image();
    const QList<QPoint> painted = pixelsOf(image, forbidden ? red : white);
    // A 10 x 10 square around the pixel, clipped at the border; the exact edge is the rasteriser's.
    QVERIFY(!painted.isEmpty());
    // Painted and untouched pixels must add up to all 3600, so no pixel may have a third colour,
    // such as a blend from a smoothed edge.
    QCOMPARE(painted.size() + pixelsOf(image, 0).size(), 60 * 60);
    // Starts from the first painted pixel and grows over the rest, giving the smallest rectangle
    // around them.
    const QRect bounds = std::accumulate(painted.begin(), painted.end(), QRect(painted.first(), QSize(1, 1)),
                                         [](const QRect& r, const QPoint& p) { return r.united(QRect(p, QSize(1, 1))); });
    // Along each axis: 10 pixels, or cut off at 0 when the centre is closer to the border than that.
    const auto extentFits = [](int start, int extent, int centre) {
        // A centre at 12 must give an extent of 10. A centre at 3 must start at 0 with 7 to 9
        // pixels, and a centre at 0 with 4 to 6, which leaves one pixel of play for the
        // rasteriser.
        return centre >= 5 ? extent == 10 : start == 0 && extent >= centre + 4 && extent <= centre + 6;
    };
    QVERIFY(extentFits(bounds.left(), bounds.width(), centre.x()));
    QVERIFY(extentFits(bounds.top(), bounds.height(), centre.y()));
    QVERIFY(bounds.contains(centre));
    // Checked along y alone, because a clipped square is no longer centred: at x = 0 with a width
    // of 5 the middle is 2, while at y = 3 it stays within one pixel.
    QVERIFY(qAbs(bounds.center().y() - centre.y()) <= 1);
    // As many painted pixels as the bounds hold means the square has no holes.
    QCOMPARE(painted.size(), bounds.width() * bounds.height());
}

void TestNavMapPainter::paintingNeverChangesTheServedMap()
{
    const QImage served = filled(20, 20, black);
    edit(served);
    painter().drawPoint(10, 10, false);
    painter().filterNavMap();
    // Compared with a newly filled image, because served may share its pixels with the provider's
    // map and would then change along with it.
    QCOMPARE(MapProvider::_impl->navigationMap(), filled(20, 20, black));
    painter().rejectChanges();
    painter().startEditing();
    // After a rejection, editing starts again from the served map, without the painted point or
    // the filter.
    QCOMPARE(painter().image(), filled(20, 20, black));
}

void TestNavMapPainter::filter_data()
{
    QTest::addColumn<QList<QPoint>>("blacks");
    QTest::addColumn<QList<QPoint>>("unknowns");
    QTest::addColumn<QList<QPoint>>("remaining");
    QTest::newRow("single speck") << QList<QPoint>{{5, 5}} << QList<QPoint>{} << QList<QPoint>{};
    QTest::newRow("adjacent pair") << QList<QPoint>{{5, 5}, {6, 5}} << QList<QPoint>{} << QList<QPoint>{};
    QList<QPoint> horizontal, vertical, diagonal, thick;
    // Seven pixels long and clear of the border, so the lines are judged by their width alone.
    for (int i = 2; i < 9; ++i) {
        horizontal << QPoint(i, 4);
        vertical << QPoint(4, i);
        diagonal << QPoint(i, i);
        // Listed column by column, (2, 4), (2, 5), (3, 4) and so on, which is not scan order; the
        // test sorts the expected pixels for that reason.
        thick << QPoint(i, 4) << QPoint(i, 5);
    }
    QTest::newRow("horizontal line") << horizontal << QList<QPoint>{} << QList<QPoint>{};
    QTest::newRow("vertical line") << vertical << QList<QPoint>{} << QList<QPoint>{};
    QTest::newRow("diagonal line") << diagonal << QList<QPoint>{} << QList<QPoint>{};
    QTest::newRow("two pixels wide stays") << thick << QList<QPoint>{} << thick;
    QTest::newRow("next to unknown cells stays")
        << QList<QPoint>{{5, 5}} << QList<QPoint>{{4, 4}, {4, 5}} << QList<QPoint>{{5, 5}};
    // The map is 12 x 12, so 0 and 11 are its outermost rows and columns. Lone black pixels there
    // stay, though the same speck inside would go.
    QTest::newRow("border never changes") << QList<QPoint>{{0, 5}, {11, 0}, {5, 11}} << QList<QPoint>{}
                                          << QList<QPoint>{{0, 5}, {11, 0}, {5, 11}};
}

void TestNavMapPainter::filter()
{
    QFETCH(QList<QPoint>, blacks);
    QFETCH(QList<QPoint>, unknowns);
    QFETCH(QList<QPoint>, remaining);
    // Compared in scan order: rows from the top, each from the left.
    std::sort(remaining.begin(), remaining.end(),
              [](const QPoint& a, const QPoint& b) { return std::make_pair(a.y(), a.x()) < std::make_pair(b.y(), b.x()); });
    QImage map = filled(12, 12, white);
    for (const QPoint& p : blacks)
        map.setPixel(p, black);
    for (const QPoint& p : unknowns)
        map.setPixel(p, 0);
    edit(map);
    painter().filterNavMap();
    QCOMPARE(pixelsOf(painter().image(), black), remaining);
    // The filter must not touch unknown cells. Unlike the remaining pixels these are not sorted,
    // so a data row has to list them in scan order.
    QCOMPARE(pixelsOf(painter().image(), 0), unknowns);
}

void TestNavMapPainter::everyChangeNotifies()
{
    QSignalSpy changed(MapProviderNotifier::_impl, &MapProviderNotifier::navEditorMapChanged);
    edit(filled(20, 20, white));
    painter().drawPoint(3, 3, true);
    painter().filterNavMap();
    painter().resetNavMap();
    // One each for edit, drawPoint, filterNavMap and resetNavMap. The map is white with a red
    // square when it is filtered, so filtering notifies even with no black pixel to remove.
    QCOMPARE(changed.count(), 4);
}

// A missing upload cannot be waited for, so a job deletion is sent behind it: once the peer has
// seen that command, an upload sent before it should have arrived too.
QByteArray TestNavMapPainter::acceptAndReceive()
{
    const int before = m_fleet->peer->editedNavigationMaps().size();
    painter().acceptChanges();
    // A command after the upload marks the end of what was sent.
    static int marker = 777000;
    // The peer keeps its list of commands, so a number used twice would match the earlier one and
    // end the wait too soon.
    ++marker;
    MyPlant4::_impl->deleteJob(marker);
    if (!QTest::qWaitFor([&] { return m_fleet->peer->commands().contains(QStringLiteral("DeleteJob %1").arg(marker)); },
                         10000))
        return "no marker";
    // Skips the maps of earlier calls, as the peer collects uploads over the whole run.
    const QList<tivtest::FleetServerPeer::Map> maps = m_fleet->peer->editedNavigationMaps().mid(before);
    return maps.isEmpty() ? QByteArray() : maps.last().data;
}

void TestNavMapPainter::acceptSendsThePng()
{
    QImage map = filled(30, 20, white);
    // Makes the top row unknown. The square painted around (15, 10) does not reach it, so both
    // kinds of pixel can be checked in one upload.
    for (int x = 0; x < 30; ++x)
        map.setPixel(x, 0, 0);
    edit(map);
    painter().drawPoint(15, 10, true);
    const QImage edited = painter().image();
    const QByteArray png = acceptAndReceive();
    QVERIFY(png.startsWith("\x89PNG"));
    const QImage received = QImage::fromData(png, "PNG");
    QVERIFY(!received.hasAlphaChannel());
    for (int y = 0; y < 20; ++y) {
        // Transparent pixels go out as the opaque unknown grey; white and red go out as they are.
        for (int x = 0; x < 30; ++x)
            QCOMPARE(received.pixel(x, y), edited.pixel(x, y) == 0 ? 0xFFCDCDCDu : edited.pixel(x, y));
    }
    QCOMPARE(received.pixel(15, 10), red);
    // The working image keeps its transparency.
    QCOMPARE(painter().image().pixel(3, 0), 0u);
}

void TestNavMapPainter::resetThenAcceptSendsTheLocalisationMap()
{
    // Size and colour both differ from the 3 x 3 white navigation map, so the two cannot be
    // mistaken for each other.
    const QImage localisation = filled(9, 7, black);
    MapProviderNotifier::_impl->setLocalisationMap(localisation, {});
    edit(filled(3, 3, white));
    painter().resetNavMap();
    QCOMPARE(painter().image(), localisation);
    const QImage received = QImage::fromData(acceptAndReceive(), "PNG");
    // Equal images must also have the same format, and a PNG without alpha does not load as
    // ARGB32.
    QCOMPARE(received.convertToFormat(QImage::Format_ARGB32), localisation);
}

void TestNavMapPainter::nothingIsSentForAnEmptyImageOrThePlaceholder()
{
    // A fresh provider: the placeholder picture is its localisation map.
    delete MapProvider::_impl;
    // Replaces the instance for the rest of the run, dropping the maps that earlier tests had set;
    // cleanupTestCase deletes this one.
    MapProvider::_impl = new MapProvider;
    painter().resetNavMap();
    painter().drawPoint(5, 5, false);
    // The point drawn just before shows that painting on the placeholder does not turn it into a
    // map worth sending.
    QCOMPARE(acceptAndReceive(), QByteArray());
    painter().startEditing(); // no navigation map: an empty working image
    QVERIFY(painter().image().isNull());
    QCOMPARE(acceptAndReceive(), QByteArray());
}

QTEST_MAIN(TestNavMapPainter)
#include "tst_navmappainter.moc"
