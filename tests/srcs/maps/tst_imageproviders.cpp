/*
 * Checks which picture the map and camera image providers return for an id, and how maps and their
 * geometry reach them. The providers, the painter and the notifier are shared through their _impl
 * pointers and made once for the whole run, so a map stored by one test is still there in the next
 * and the order of the tests matters. The later tests publish encoded maps at a test peer and wait
 * for the notifier's signals, with DecodingGate holding the decoder where the timing has to be
 * fixed.
 */
#include "apptest_fleet.h"
#include "apptest_images.h"

#include "apptest_support.h"

#include "CameraImageProvider.h"
#include "DecodingGate.h"
#include "MapProvider.h"
#include "MapProviderNotifier.h"
#include "NavMapPainter.h"
#include "Robot.h"

#include <QtTest>

using apptest::FleetFixture;

namespace {

// The size is compared first, so a null image fails there and its pixel is never read.
bool isTransparentPixel(const QImage& image)
{
    return image.size() == QSize(1, 1) && image.pixel(0, 0) == 0u;
}

} // namespace

class TestImageProviders : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    // Has to stay the first test: Qt Test runs the slots in the order of declaration, and the
    // placeholder is served only until a map has been stored.
    void beforeAnyMap();
    void storedMapsAreServed();
    void translucentMapIsServedAsItIs();
    void navEditorServesTheEditorImage();
    void idRules_data();
    void idRules();
    void previewsOfTheLastDirectory();
    void cameraImage_data();
    void cameraImage();

    void geometryBeforeAnyMap();
    void geometryFollowsTheLocalisationMap();
    void decodedMapsReachTheProvider();
    void mapsArrivingWhileTheDecoderIsBusyDecodeOnlyTheNewest();

private:
    std::unique_ptr<FleetFixture> m_fleet;
    // This and m_cameras point to the same objects as the _impl pointers and are deleted by hand
    // in cleanupTestCase.
    MapProvider* m_maps = nullptr;
    CameraImageProvider* m_cameras = nullptr;
};

void TestImageProviders::initTestCase()
{
    apptest::useTestSettings("tst_imageproviders");
    m_fleet = std::make_unique<FleetFixture>();
    NavMapPainter::_impl = new NavMapPainter;
    MapProvider::_impl = m_maps = new MapProvider;
    CameraImageProvider::_impl = m_cameras = new CameraImageProvider;
    MapProviderNotifier::_impl = new MapProviderNotifier;
    QVERIFY(m_fleet->connectToNewPeer());
}

void TestImageProviders::cleanupTestCase()
{
    // A failed check leaves its test at once, possibly with the gate still closed, so it is opened
    // here before the objects behind the decoder go away.
    DecodingGate::instance().open();
    delete MapProviderNotifier::_impl;
    delete m_cameras;
    delete m_maps;
    delete NavMapPainter::_impl;
    m_fleet.reset();
}

void TestImageProviders::beforeAnyMap()
{
    QCOMPARE(m_maps->imageType(), QQmlImageProviderBase::Image);
    const QImage placeholder(":/defaultmap");
    QCOMPARE(m_maps->localisationMap(), placeholder);
    // Converted before comparing because the provider may serve the picture in another pixel
    // format than the resource has.
    QCOMPARE(m_maps->requestImage("localisationMap", nullptr, QSize()).convertToFormat(placeholder.format()),
             placeholder);
    // A placeholder does not count as a map, even though localisationMap() returns a picture.
    QVERIFY(!m_maps->hasLocalisationMap());
    QVERIFY(m_maps->navigationMap().isNull());
    QVERIFY(isTransparentPixel(m_maps->requestImage("navigationMap", nullptr, QSize())));
    // The map view asks for the editor's image at every start, before anything was edited.
    QVERIFY(isTransparentPixel(m_maps->requestImage("navEditor", nullptr, QSize())));
}

void TestImageProviders::storedMapsAreServed()
{
    QImage localisation(6, 4, QImage::Format_ARGB32);
    localisation.fill(0xFF112233);
    QImage navigation(3, 2, QImage::Format_ARGB32);
    navigation.fill(0);
    m_maps->setLocalisationMap(localisation);
    m_maps->setNavigationMap(navigation);
    // Marks the size argument: it is still -7 by -7 after the call, so the provider does not
    // report a size through it. The requested 100 by 100 has no effect either, as the pixels are
    // those of the stored map.
    QSize size(-7, -7);
    const QImage served = m_maps->requestImage("localisationMap", &size, QSize(100, 100));
    QCOMPARE(size, QSize(-7, -7));
    // Opaque and clear pixels read the same premultiplied: the view gets the stored pixels, not a copy.
    QCOMPARE(served.format(), QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(served.constBits(), localisation.constBits());
    QCOMPARE(served.convertToFormat(QImage::Format_ARGB32), localisation);
    // An equal cache key shows that the stored image was neither copied nor converted when it was
    // served under another format.
    QCOMPARE(m_maps->localisationMap().cacheKey(), localisation.cacheKey());
    const QImage servedNavigation = m_maps->requestImage("navigationMap", nullptr, QSize());
    QCOMPARE(servedNavigation.constBits(), navigation.constBits());
    QCOMPARE(servedNavigation.convertToFormat(QImage::Format_ARGB32), navigation);
    QVERIFY(m_maps->hasLocalisationMap());
}

void TestImageProviders::translucentMapIsServedAsItIs()
{
    // Pixels that are neither clear nor opaque would read differently as premultiplied.
    QImage translucent(2, 1, QImage::Format_ARGB32);
    // Half-transparent full red. In premultiplied form no colour may exceed the alpha, so this
    // pixel would have to become 0x80800000 and cannot just be relabelled.
    translucent.setPixel(0, 0, 0x80FF0000);
    translucent.setPixel(1, 0, 0xFF00FF00);
    m_maps->setNavigationMap(translucent);
    const QImage served = m_maps->requestImage("navigationMap", nullptr, QSize());
    QCOMPARE(served.format(), QImage::Format_ARGB32);
    QCOMPARE(served.cacheKey(), translucent.cacheKey());
}

void TestImageProviders::navEditorServesTheEditorImage()
{
    m_maps->setNavigationMap(apptest::filled(QSize(3, 2), Qt::transparent));
    // Editing starts from the navigation map stored at this moment, so the map has to be set
    // first.
    NavMapPainter::_impl->startEditing();
    const QImage served = m_maps->requestImage("navEditor", nullptr, QSize());
    QCOMPARE(served.size(), QSize(3, 2));
    // The editor's copy, the stored map and what the view gets share one set of pixels until one is painted.
    QCOMPARE(served.constBits(), m_maps->navigationMap().constBits());
    QCOMPARE(NavMapPainter::_impl->image().constBits(), m_maps->navigationMap().constBits());
}

void TestImageProviders::idRules_data()
{
    QTest::addColumn<QString>("id");
    // Ids that serve nothing in this process (no robot has a cost map, no preview is stored): one transparent
    // pixel, so that the view shows nothing and logs no failure.
    QTest::newRow("capital L") << "LocalisationMap";
    // Earlier tests have stored a navigation map, so only an exact comparison of the id explains
    // the empty pixel here.
    QTest::newRow("navigation map with suffix") << "navigationMap2";
    QTest::newRow("cost map of an unknown robot") << "costMap7";
    QTest::newRow("cost map without a number") << "costMapx";
    QTest::newRow("preview of an unknown map") << "preview-Nowhere";
    QTest::newRow("empty") << "";
    QTest::newRow("other") << "camera";
}

void TestImageProviders::idRules()
{
    QFETCH(QString, id);
    QVERIFY(isTransparentPixel(m_maps->requestImage(id, nullptr, QSize())));
}

void TestImageProviders::previewsOfTheLastDirectory()
{
    QImage hall(4, 4, QImage::Format_RGB32);
    hall.fill(Qt::red);
    const QByteArray bytes = apptest::png(hall);
    // The offset and size mark each preview's place in the byte block sent along: Hall-1 takes all
    // of it, from 0 to the length of the PNG, and Yard has none. The hyphen in Hall-1 makes sure
    // that only the leading "preview-" is cut from an id.
    const QByteArray json = QStringLiteral("{\"DATA\": [{\"name\": \"Hall-1\", \"previewOffset\": 0, \"previewSize\": %1},"
                                           " {\"name\": \"Yard\"}]}")
                                .arg(bytes.size())
                                .toLatin1();
    QSignalSpy changed(MyPlant4::_impl, &MyPlant4::mapListChanged);
    QVERIFY(m_fleet->peer->publishMapDirectoryWithPreviews(json, bytes));
    // Previews can be asked for once the directory has arrived, which mapListChanged tells.
    QTRY_COMPARE(changed.count(), 1);
    QCOMPARE(m_maps->requestImage("preview-Hall-1", nullptr, QSize()).convertToFormat(QImage::Format_RGB32), hall);
    QVERIFY(isTransparentPixel(m_maps->requestImage("preview-Yard", nullptr, QSize())));
    QVERIFY(isTransparentPixel(m_maps->requestImage("preview-", nullptr, QSize())));
}

void TestImageProviders::cameraImage_data()
{
    QTest::addColumn<QString>("id");
    QTest::newRow("robot without a picture yet") << "3";
    QTest::newRow("unknown robot") << "44";
    QTest::newRow("not a number") << "abc";
    QTest::newRow("empty") << "";
}

void TestImageProviders::cameraImage()
{
    QFETCH(QString, id);
    auto* robot = new Robot(3);
    // Only the row with id 3 finds this robot, which has no picture yet; the other rows find no
    // robot. All of them end in the same fallback picture.
    RobotContainer::_impl->addRobot(robot);
    QCOMPARE(m_cameras->requestImage(id, nullptr, QSize(10, 10)), QImage(":/noCameraImageAvailabe"));
    // The test body runs once per data row, so robot 3 has to go before the next row adds it
    // again.
    RobotContainer::_impl->removeRobot(3);
}

void TestImageProviders::geometryBeforeAnyMap()
{
    // A notifier of its own: the shared one may have seen maps already.
    MapProviderNotifier notifier;
    for (auto type : {MapProviderNotifier::LocalisationMap, MapProviderNotifier::NavigationMap}) {
        QCOMPARE(notifier.offsetx(type), 0.0);
        QCOMPARE(notifier.offsety(type), 0.0);
        // The resolution is 0 until a map arrives, so code that divides by it has to check first.
        QCOMPARE(notifier.resolution(type), 0.0);
        QCOMPARE(notifier.width(type), 0.0);
        QCOMPARE(notifier.height(type), 0.0);
    }
}

void TestImageProviders::geometryFollowsTheLocalisationMap()
{
    MapProviderNotifier& notifier = *MapProviderNotifier::_impl;
    QSignalSpy localisation(&notifier, &MapProviderNotifier::localisationMapChanged);
    QSignalSpy navigation(&notifier, &MapProviderNotifier::navigationMapChanged);
    const QImage map(40, 30, QImage::Format_ARGB32);
    notifier.setLocalisationMap(map, {{"offsetx", -1.5f}, {"offsety", 2.0f}, {"resolution", 0.05f}});
    QCOMPARE(localisation.count(), 1);
    QCOMPARE(m_maps->localisationMap(), map);
    // The navigation map brings its own size and offset, 5 by 5 and 99, so that the loop below can
    // tell whose geometry is reported.
    notifier.setNavigationMap(QImage(5, 5, QImage::Format_ARGB32), {{"offsetx", 99.0f}, {"resolution", 1.0f}});
    QCOMPARE(navigation.count(), 1);
    QCOMPARE(m_maps->requestImage("navigationMap", nullptr, QSize()).size(), QSize(5, 5));
    // Both types answer with the localisation map's values: the navigation map's width is 40, not
    // 5.
    for (auto type : {MapProviderNotifier::LocalisationMap, MapProviderNotifier::NavigationMap}) {
        QCOMPARE(notifier.offsetx(type), -1.5);
        QCOMPARE(notifier.offsety(type), 2.0);
        // The value was stored as a float, and 0.05f widened to double is not close enough to 0.05
        // for the comparison.
        QCOMPARE(notifier.resolution(type), double(0.05f));
        QCOMPARE(notifier.width(type), 40.0);
        QCOMPARE(notifier.height(type), 30.0);
    }
    // A type outside the enumeration gives 0 instead of one of the known maps' values.
    QCOMPARE(notifier.resolution(static_cast<MapProviderNotifier::MapType>(5)), 0.0);

    // A map that did not decode: no size, the rest as received; keys the new map lacks are gone.
    notifier.setLocalisationMap(QImage(), {{"offsetx", 3.0f}});
    QCOMPARE(localisation.count(), 2);
    QCOMPARE(notifier.offsetx(MapProviderNotifier::LocalisationMap), 3.0);
    QCOMPARE(notifier.offsety(MapProviderNotifier::LocalisationMap), 0.0);
    QCOMPARE(notifier.width(MapProviderNotifier::LocalisationMap), 0.0);
    QVERIFY(m_maps->localisationMap().isNull());
    // The placeholder does not come back: once a null map has been stored, the id gives the
    // transparent pixel.
    QVERIFY(isTransparentPixel(m_maps->requestImage("localisationMap", nullptr, QSize())));
}

void TestImageProviders::decodedMapsReachTheProvider()
{
    QSignalSpy localisation(MapProviderNotifier::_impl, &MapProviderNotifier::localisationMapChanged);
    QImage wire(8, 6, QImage::Format_RGB32);
    wire.fill(0xFFCDCDCD);
    tivtest::FleetServerPeer::Map map;
    map.data = apptest::png(wire);
    map.resolution = 0.1;
    map.offsetx = 4;
    QVERIFY(m_fleet->peer->publishMap(tivtest::FleetServerPeer::MapLayer::Localisation, map));
    // Decoding goes on after the publish has returned, so the test waits for the notifier before
    // it asks the provider.
    QVERIFY(localisation.wait(10000));
    const QImage served = m_maps->requestImage("localisationMap", nullptr, QSize());
    QCOMPARE(served.size(), QSize(8, 6));
    // The picture is not passed through as sent: the opaque grey 0xFFCDCDCD comes out of the
    // decoder as a clear pixel.
    QCOMPARE(served.pixel(3, 3), 0u);
    // No navigation map was sent here; its width of 8 is again that of the localisation map.
    QCOMPARE(MapProviderNotifier::_impl->width(MapProviderNotifier::NavigationMap), 8.0);
    QCOMPARE(MapProviderNotifier::_impl->offsetx(MapProviderNotifier::LocalisationMap), 4.0);
}

void TestImageProviders::mapsArrivingWhileTheDecoderIsBusyDecodeOnlyTheNewest()
{
    apptest::MessageLog log;
    QSignalSpy navigation(MapProviderNotifier::_impl, &MapProviderNotifier::navigationMapChanged);
    // Sends a map whose width serves as its name and returns once its arrival is logged. The log
    // is counted before publishing, so exactly one more line means that this map, and no earlier
    // one, came in, which keeps the order of arrival fixed.
    const auto send = [&](int width) {
        tivtest::FleetServerPeer::Map map;
        map.data = apptest::png(QImage(width, 2, QImage::Format_RGB32));
        const int seen = log.count(QStringLiteral("mapPlannerEvent dataSize:"));
        return m_fleet->peer->publishMap(tivtest::FleetServerPeer::MapLayer::Navigation, map)
               && QTest::qWaitFor([&] { return log.count(QStringLiteral("mapPlannerEvent dataSize:")) == seen + 1; });
    };
    const auto decodes = [&] { return log.count(QStringLiteral("MapDecompressorImpl::setCompressedMap")); };

    // The first map is held in the decoder; the second waits and is replaced by the third.
    DecodingGate::instance().close();
    QVERIFY(send(11));
    // Map 11 must already be held in the decoder before 12 is sent; otherwise 12 could replace it
    // while it was still waiting, and the counts below would differ.
    QTRY_COMPARE(DecodingGate::instance().waiting(), 1);
    QVERIFY(send(12));
    QVERIFY(send(13));
    DecodingGate::instance().open();
    // One signal for map 11, which was already being decoded, and one for 13; map 12 never raises
    // any.
    QTRY_COMPARE(navigation.count(), 2);
    QCOMPARE(m_maps->navigationMap().width(), 13);
    // A later map is decoded after anything that was still waiting.
    QVERIFY(send(14));
    QTRY_COMPARE(navigation.count(), 3);
    QCOMPARE(m_maps->navigationMap().width(), 14);
    // Four maps were sent and three decoded, 11, 13 and 14, so the replaced map cost no decoding
    // at all.
    QCOMPARE(decodes(), 3);
}

QTEST_MAIN(TestImageProviders)
#include "tst_imageproviders.moc"
