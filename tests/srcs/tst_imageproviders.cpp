/*
 * Checks which images the providers hand out for given ids, and that maps sent by a simulated
 * fleet server end up there. One set of singletons is created for the whole run and shared by the
 * tests, which call the providers directly rather than through QML. Qt Test runs the slots in
 * declaration order, and that order matters: the empty state must be seen before anything is
 * stored, and one test relies on the map that an earlier one left behind. Geometry is read from
 * the notifier, which passes the images on to the map provider.
 */
#include "apptest_fleet.h"
#include "apptest_images.h"

#include "CameraImageProvider.h"
#include "MapProvider.h"
#include "MapProviderNotifier.h"
#include "NavMapPainter.h"
#include "Robot.h"

#include <QtTest>

using apptest::FleetFixture;

class TestImageProviders : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void beforeAnyMap();
    void storedMapsAreServed();
    void navEditorServesTheEditorImage();
    void idRules_data();
    void idRules();
    void previewsOfTheLastDirectory();
    void cameraImage_data();
    void cameraImage();

    void geometryBeforeAnyMap();
    void geometryFollowsTheLocalisationMap();
    void decodedMapsReachTheProvider();

private:
    std::unique_ptr<FleetFixture> m_fleet;
    // The same object as MapProvider::_impl, kept so that tests can call it directly and cleanup
    // can delete it.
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
    // Connecting comes last, so that data from the peer finds the singletons in place. If this
    // fails, Qt Test runs none of the test functions.
    QVERIFY(m_fleet->connectToNewPeer());
}

void TestImageProviders::cleanupTestCase()
{
    // Reverse order of creation: the notifier hands images to the map provider and so goes before
    // it, and the fleet fixture goes last.
    delete MapProviderNotifier::_impl;
    delete m_cameras;
    delete m_maps;
    delete NavMapPainter::_impl;
    m_fleet.reset();
}

void TestImageProviders::beforeAnyMap()
{
    QCOMPARE(m_maps->imageType(), QQmlImageProviderBase::Image);
    // Before a map is stored, a placeholder from the resources is served, yet hasLocalisationMap()
    // stays false. The navigation map has no such placeholder and comes back null.
    QCOMPARE(m_maps->requestImage("localisationMap", nullptr, QSize()), QImage(":/defaultmap"));
    QVERIFY(!m_maps->hasLocalisationMap());
    QVERIFY(m_maps->requestImage("navigationMap", nullptr, QSize()).isNull());
}

void TestImageProviders::storedMapsAreServed()
{
    QImage localisation(6, 4, QImage::Format_ARGB32);
    localisation.fill(0xFF112233);
    QImage navigation(3, 2, QImage::Format_ARGB32);
    navigation.fill(0);
    m_maps->setLocalisationMap(localisation);
    m_maps->setNavigationMap(navigation);
    // An impossible size as a marker: it must come back unchanged, which shows that requestImage
    // leaves the size argument alone. The requested 100 by 100 is ignored as well, since the 6 by
    // 4 image is served unscaled.
    QSize size(-7, -7);
    const QImage served = m_maps->requestImage("localisationMap", &size, QSize(100, 100));
    QCOMPARE(served, localisation);
    QCOMPARE(served.cacheKey(), localisation.cacheKey()); // shared, not copied
    QCOMPARE(size, QSize(-7, -7));
    QCOMPARE(m_maps->requestImage("navigationMap", nullptr, QSize()), navigation);
    QVERIFY(m_maps->hasLocalisationMap());
}

void TestImageProviders::navEditorServesTheEditorImage()
{
    NavMapPainter::_impl->startEditing();
    QCOMPARE(m_maps->requestImage("navEditor", nullptr, QSize()), NavMapPainter::_impl->image());
    // 3 by 2 is the size of the navigation map stored by storedMapsAreServed, so this test depends
    // on that one having run.
    QCOMPARE(m_maps->requestImage("navEditor", nullptr, QSize()).size(), QSize(3, 2));
}

void TestImageProviders::idRules_data()
{
    QTest::addColumn<QString>("id");
    // Ids that serve nothing in this process: no robot has a cost map, no preview is stored.
    QTest::newRow("capital L") << "LocalisationMap";
    // The fixed ids must match exactly: a navigation map is stored by now, so a mere prefix match
    // would return it here.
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
    QVERIFY(m_maps->requestImage(id, nullptr, QSize()).isNull());
}

void TestImageProviders::previewsOfTheLastDirectory()
{
    QImage hall(4, 4, QImage::Format_RGB32);
    hall.fill(Qt::red);
    const QByteArray bytes = apptest::png(hall);
    // The offset and size cut one preview out of the bytes sent beside the JSON; here the single
    // PNG starts at 0 and fills them. Yard has neither key and so must end up without a preview.
    // The hyphen in Hall-1 checks that only the leading "preview-" is taken off the id.
    const QByteArray json = QStringLiteral("{\"DATA\": [{\"name\": \"Hall-1\", \"previewOffset\": 0, \"previewSize\": %1},"
                                           " {\"name\": \"Yard\"}]}")
                                .arg(bytes.size())
                                .toLatin1();
    // The spy is set up before publishing, so that the signal cannot slip by before the wait
    // starts.
    QSignalSpy changed(MyPlant4::_impl, &MyPlant4::mapListChanged);
    QVERIFY(m_fleet->peer->publishMapDirectoryWithPreviews(json, bytes));
    QVERIFY(changed.wait(10000));
    // QImage comparison includes the pixel format, and a decoded PNG may come back in another one
    // than RGB32.
    QCOMPARE(m_maps->requestImage("preview-Hall-1", nullptr, QSize()).convertToFormat(QImage::Format_RGB32), hall);
    QVERIFY(m_maps->requestImage("preview-Yard", nullptr, QSize()).isNull());
    QVERIFY(m_maps->requestImage("preview-", nullptr, QSize()).isNull());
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
    // Runs once for each data row, so the robot is added and removed every time. Only the row with
    // id 3 names an existing robot, and that one has no picture yet; all rows expect the same
    // placeholder.
    auto* robot = new Robot(3);
    RobotContainer::_impl->addRobot(robot);
    QCOMPARE(m_cameras->requestImage(id, nullptr, QSize(10, 10)), QImage(":/noCameraImageAvailabe"));
    RobotContainer::_impl->removeRobot(3);
}

void TestImageProviders::geometryBeforeAnyMap()
{
    // A notifier of its own: the shared one may have seen maps already.
    MapProviderNotifier notifier;
    for (auto type : {MapProviderNotifier::LocalisationMap, MapProviderNotifier::NavigationMap}) {
        QCOMPARE(notifier.offsetx(type), 0.0);
        QCOMPARE(notifier.offsety(type), 0.0);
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
    // Counted without running the event loop, so the signal has to be emitted during the call
    // itself.
    QCOMPARE(localisation.count(), 1);
    QCOMPARE(m_maps->requestImage("localisationMap", nullptr, QSize()), map);
    // Geometry that differs from the localisation map in every value given, so that the loop below
    // can tell whose values are reported: for both types it must be the localisation map's, 40 by
    // 30 and not 5 by 5.
    notifier.setNavigationMap(QImage(5, 5, QImage::Format_ARGB32), {{"offsetx", 99.0f}, {"resolution", 1.0f}});
    QCOMPARE(navigation.count(), 1);
    QCOMPARE(m_maps->requestImage("navigationMap", nullptr, QSize()).size(), QSize(5, 5));
    for (auto type : {MapProviderNotifier::LocalisationMap, MapProviderNotifier::NavigationMap}) {
        QCOMPARE(notifier.offsetx(type), -1.5);
        QCOMPARE(notifier.offsety(type), 2.0);
        // The value travels as a float, and 0.05f widened to double differs from 0.05 by more than
        // QCOMPARE tolerates.
        QCOMPARE(notifier.resolution(type), double(0.05f));
        QCOMPARE(notifier.width(type), 40.0);
        QCOMPARE(notifier.height(type), 30.0);
    }
    // A value outside the enumeration reads as 0 instead of falling back to the localisation map.
    QCOMPARE(notifier.resolution(static_cast<MapProviderNotifier::MapType>(5)), 0.0);

    // A map that did not decode: no size, the rest as received; keys the new map lacks are gone.
    notifier.setLocalisationMap(QImage(), {{"offsetx", 3.0f}});
    QCOMPARE(localisation.count(), 2);
    QCOMPARE(notifier.offsetx(MapProviderNotifier::LocalisationMap), 3.0);
    QCOMPARE(notifier.offsety(MapProviderNotifier::LocalisationMap), 0.0);
    QCOMPARE(notifier.width(MapProviderNotifier::LocalisationMap), 0.0);
    QVERIFY(m_maps->requestImage("localisationMap", nullptr, QSize()).isNull());
}

void TestImageProviders::decodedMapsReachTheProvider()
{
    QSignalSpy localisation(MapProviderNotifier::_impl, &MapProviderNotifier::localisationMapChanged);
    QImage wire(8, 6, QImage::Format_RGB32);
    wire.fill(0xFFCDCDCD);
    // Width and height stay 0 in the message, so the 8 expected below can only come from the
    // decoded image.
    tivtest::FleetServerPeer::Map map;
    map.data = apptest::png(wire);
    map.resolution = 0.1;
    map.offsetx = 4;
    QVERIFY(m_fleet->peer->publishMap(tivtest::FleetServerPeer::MapLayer::Localisation, map));
    QVERIFY(localisation.wait(10000));
    const QImage served = m_maps->requestImage("localisationMap", nullptr, QSize());
    QCOMPARE(served.size(), QSize(8, 6));
    // The grey 0xCDCDCD that was sent arrives as 0, a fully transparent pixel, so the image is
    // recoloured on its way and not just decoded.
    QCOMPARE(served.pixel(3, 3), 0u);
    QCOMPARE(MapProviderNotifier::_impl->width(MapProviderNotifier::NavigationMap), 8.0);
    QCOMPARE(MapProviderNotifier::_impl->offsetx(MapProviderNotifier::LocalisationMap), 4.0);
}

QTEST_MAIN(TestImageProviders)
#include "tst_imageproviders.moc"
