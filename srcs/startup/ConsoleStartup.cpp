/*
 * Brings the console up in separate steps and takes it down again. The steps share state through
 * the static _impl pointers: createEagerObjects() fills some of them, and the providers registered
 * for QML later return those objects or make the ones still absent. Names, meta types, eager
 * objects and QML types have to be in place before loadMainWindow(), which adds the image
 * providers and context properties itself and then loads the QML. shutDown() takes over the engine
 * and the application and ends them in a fixed order.
 */
#include "ConsoleStartup.h"

#include "AppSettings.h"
#include "CameraImageProvider.h"
#include "DebugDrawingsLayer.h"
#include "DebugObject.h"
#include "DebugObjects.h"
#include "DebugObjectsImageProvider.h"
#include "DragRule.h"
#include "GoalPose.h"
#include "GoalPoseContainer.h"
#include "GoalPoseLayer.h"
#include "Help.h"
#include "JobContainer.h"
#include "Log.h"
#include "MapProvider.h"
#include "MapProviderNotifier.h"
#include "MapViewCuller.h"
#include "MyCom.h"
#include "MyPlant4.h"
#include "NavArea.h"
#include "NavAreaContainer.h"
#include "NavAreaPoint.h"
#include "NavMapPainter.h"
#include "NavigationPlanPoint.h"
#include "NavigationPlanShape.h"
#include "Path.h"
#include "PathNetwork.h"
#include "PathNode.h"
#include "PathStatus.h"
#include "PathStatusData.h"
#include "PathLineHandles.h"
#include "PathLineItem.h"
#include "PathLineLayer.h"
#include "PathNodeLayer.h"
#include "PathStatusLayer.h"
#include "Pose.h"
#include "Robot.h"
#include "RobotBodyImageProvider.h"
#include "RobotContainer.h"
#include "RobotInfo.h"
#include "Station.h"
#include "StationLayer.h"
#include "StationsContainer.h"
#include "TiledMapImage.h"
#include "Utils.h"

#include <tiv_korvella_api2_functions.h>

#include <QGuiApplication>
#include <QPointF>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlEngine>
#include <QThreadPool>
#include <QUrl>
#include <QVector>
#include <QtQml>

namespace {

// Every singleton keeps its one instance in its class's _impl; made on the engine's first use unless start-up
// made it already.
template <class T>
QObject* singletonProvider(QQmlEngine*, QJSEngine*)
{
    // The engine owns the object a singleton provider returns and deletes it along with itself.
    // Classes whose destructor resets _impl, such as Log, can therefore be made afresh for a later
    // engine; a pointer left dangling would be handed out again here.
    if (!T::_impl)
        T::_impl = new T();
    return T::_impl;
}

// This container hands out its instance through singleton(), so it does not go through the
// template above.
QObject* navAreaContainerProvider(QQmlEngine*, QJSEngine*)
{
    return NavAreaContainer::singleton();
}

template <class T>
void registerSingleton(const char* uri, const char* name)
{
    qmlRegisterSingletonType<T>(uri, 1, 0, name, singletonProvider<T>);
}

// QML can use the properties and enums of such a type but cannot create an instance; the objects
// have to come from C++.
template <class T>
void registerUncreatable(const char* uri, const char* name)
{
    qmlRegisterUncreatableType<T>(uri, 1, 0, name, QString());
}

} // namespace

// A default-constructed QSettings finds its store by these names, so this has to run before
// anything reads a setting. Log, for one, reads its file path in its constructor.
void ConsoleStartup::nameApplication()
{
    QGuiApplication::setOrganizationName(QStringLiteral("TIV GmbH"));
    QGuiApplication::setOrganizationDomain(QStringLiteral("tiv.local"));
    QGuiApplication::setApplicationName(QStringLiteral("Korvella Plant"));
}

// Queued connections copy their arguments through the meta-type system, so a type has to be known
// there before a signal can carry it from one thread to another.
void ConsoleStartup::registerMetaTypes()
{
    qRegisterMetaType<QMap<int, RobotInfo>>();
    qRegisterMetaType<QVector<QPointF>>();
    qRegisterMetaType<NavigationPlanPoint>();
    qRegisterMetaType<QVector<NavigationPlanPoint>>();
    qRegisterMetaType<Pose>();
    qRegisterMetaType<Pose*>();
    qRegisterMetaType<QList<PathNode*>>();
    qRegisterMetaType<NavArea*>();
}

// Meant to run once and before any QML is loaded: the assignments overwrite _impl without looking,
// so an instance that singletonProvider() had already made would be lost to C++ while QML went on
// using it.
void ConsoleStartup::createEagerObjects()
{
    NavMapPainter::_impl = new NavMapPainter();
    GoalPoseContainer::_impl = new GoalPoseContainer();
    StationsContainer::_impl = new StationsContainer();
    NavAreaContainer::init();
    // The fleet connection is the process's first (id 1), the one the fleet link serves; the link exists before
    // the map geometry notifier that connects to it, whichever singleton the interface happens to use first.
    MyCom::_impl = new MyCom();
    MyPlant4::_impl = new MyPlant4();
    DebugObjects::_impl = new DebugObjects();
    RobotContainer::_impl = new RobotContainer();
    JobContainer::_impl = new JobContainer();
    PathStatus::_impl = new PathStatus();
    PathNetwork::_impl = new PathNetwork();
}

// Has to run before the main window is loaded, since the imports in the QML are resolved against
// these registrations. The module and type names are what QML files refer to, so a name changed
// here has to change there too.
void ConsoleStartup::registerQmlTypes()
{
    registerSingleton<Utils>("tiv.utils", "Utils");
    registerSingleton<MyCom>("tiv.mycom", "MyCom");
    registerSingleton<MyPlant4>("tiv.myplant4", "MyPlant4");
    registerUncreatable<Robot>("tiv.robotdata", "RobotData");
    registerSingleton<RobotContainer>("tiv.robotcontainer", "RobotContainer");
    registerSingleton<JobContainer>("tiv.jobcontainer", "JobContainer");
    registerSingleton<MapProviderNotifier>("tiv.mapprovidernotifier", "MapProviderNotifier");
    registerSingleton<NavMapPainter>("tiv.navmappainter", "NavMapPainter");
    registerUncreatable<NavAreaPoint>("tiv.navareapoint", "NavAreaPoint");
    registerUncreatable<NavArea>("tiv.navarea", "NavArea");
    qmlRegisterSingletonType<NavAreaContainer>("tiv.navareacontainer", 1, 0, "NavAreaContainer",
                                               navAreaContainerProvider);
    qmlRegisterType<Pose>("tiv.pose", 1, 0, "Pose");
    qmlRegisterType<NavigationPlanShape>("tiv.navigationplanshape", 1, 0, "NavigationPlanShape");
    registerUncreatable<GoalPose>("tiv.goalpose", "GoalPose");
    registerSingleton<GoalPoseContainer>("tiv.goalposecontainer", "GoalPoseContainer");
    registerUncreatable<Station>("tiv.station", "Station");
    registerSingleton<StationsContainer>("tiv.stationscontainer", "StationsContainer");
    // Makes the type known to QML without giving it a name, so QML can use its members but cannot
    // create one.
    qmlRegisterAnonymousType<EntryMarkerLayer>("tiv.layoutmarkers", 1);
    qmlRegisterType<GoalPoseLayer>("tiv.layoutmarkers", 1, 0, "GoalPoseLayer");
    qmlRegisterType<StationLayer>("tiv.layoutmarkers", 1, 0, "StationLayer");
    registerUncreatable<PathStatusData>("tiv.pathstatusdata", "PathStatusData");
    registerSingleton<PathStatus>("tiv.pathstatus", "PathStatus");
    registerUncreatable<PathNode>("tiv.pathnode", "PathNode");
    // Qt Quick has a Path type of its own, with which the plain class name would clash in a QML
    // file that imports both.
    registerUncreatable<Path>("tiv.path", "TIVPath");
    registerSingleton<PathNetwork>("tiv.pathnetwork", "PathNetwork");
    registerUncreatable<DebugObject>("tiv.debugobject", "DebugObject");
    registerSingleton<DebugObjects>("tiv.debugobjects", "DebugObjects");
    qmlRegisterType<MapViewCuller>("tiv.mapviewculler", 1, 0, "MapViewCuller");
    qmlRegisterType<TiledMapImage>("tiv.tiledmapimage", 1, 0, "TiledMapImage");
    qmlRegisterType<DebugDrawingsLayer>("tiv.debugdrawingslayer", 1, 0, "DebugDrawingsLayer");
    qmlRegisterType<PathStatusLayer>("tiv.pathstatuslayer", 1, 0, "PathStatusLayer");
    qmlRegisterType<PathLineLayer>("tiv.pathlinelayer", 1, 0, "PathLineLayer");
    qmlRegisterType<PathLineHandles>("tiv.pathlinelayer", 1, 0, "PathLineHandles");
    qmlRegisterAnonymousType<PathLineItem>("tiv.pathlinelayer", 1);
    qmlRegisterType<PathNodeLayer>("tiv.pathnodelayer", 1, 0, "PathNodeLayer");
    // Needs no shared pointer: each engine that asks gets a new object and owns it.
    qmlRegisterSingletonType<DragRule>("tiv.dragrule", 1, 0, "DragRule",
                                       [](QQmlEngine*, QJSEngine*) -> QObject* { return new DragRule; });
    // createEagerObjects() makes none of these last three, so C++ code must not count on their
    // _impl being set before QML has used them.
    registerSingleton<Log>("tiv.log", "Log");
    registerSingleton<AppSettings>("tiv.appsettings", "AppSettings");
    registerSingleton<Help>("tiv.help", "Help");
}

// The engine takes ownership of each provider added to it. The _impl pointers only borrow, and
// must not be used to delete a provider or to reach it once the engine is gone. Calling this for a
// second engine points them at the newer providers.
void ConsoleStartup::addImageProviders(QQmlEngine& engine)
{
    DebugObjectsImageProvider::_impl = new DebugObjectsImageProvider();
    engine.addImageProvider(QStringLiteral("DebugObjectsImageProvider"), DebugObjectsImageProvider::_impl);
    MapProvider::_impl = new MapProvider();
    engine.addImageProvider(QStringLiteral("MapProvider"), MapProvider::_impl);
    CameraImageProvider::_impl = new CameraImageProvider();
    engine.addImageProvider(QStringLiteral("CameraImageProvider"), CameraImageProvider::_impl);
    engine.addImageProvider(QStringLiteral("RobotBody"), new RobotBodyImageProvider());
}

void ConsoleStartup::setContextProperties(QQmlEngine& engine)
{
    // Each arg() fills the lowest placeholder still open, so the text becomes "2.3.8".
    engine.rootContext()->setContextProperty(QStringLiteral("KorvellaPlantVersion"),
                                             QStringLiteral("%1.%2.%3").arg(2).arg(3).arg(8));
    engine.rootContext()->setContextProperty(QStringLiteral("ShowSplashScreen"), true);
}

std::unique_ptr<QQmlApplicationEngine> ConsoleStartup::loadMainWindow()
{
    auto engine = std::make_unique<QQmlApplicationEngine>();
    // Providers and properties come before load(), because the QML evaluates its first bindings
    // and may request images while it loads; a context property set later would be undefined to
    // them.
    addImageProviders(*engine);
    setContextProperties(*engine);
    // A failed load is not reported here: the engine is returned all the same, with an empty
    // rootObjects() list for the caller to check.
    engine->load(QUrl(QString::fromLatin1(mainQml), QUrl::TolerantMode));
    return engine;
}

// Takes both pointers by value, so the caller has to move them in and is left with neither object.
void ConsoleStartup::shutDown(std::unique_ptr<QQmlApplicationEngine> engine, std::unique_ptr<QGuiApplication> app)
{
    tiv::korvella::api2::shutdown();
    // The transport serialises on the shared pool; its idle threads would otherwise outlive the application.
    QThreadPool::globalInstance()->waitForDone();
    // The explicit resets fix the order instead of leaving it to the destruction of the
    // parameters: QML objects and windows still need the application while they are being deleted.
    engine.reset();
    app.reset();
}
