// The console's start-up as main runs it: the QML registrations with their modules, names and kinds, the engine's
// context properties and image providers, the objects made before the QML, and the shutdown order.

#include "AppSettings.h"
#include "CameraImageProvider.h"
#include "ConsoleStartup.h"
#include "DebugObjects.h"
#include "DebugObjectsImageProvider.h"
#include "GoalPoseContainer.h"
#include "Help.h"
#include "JobContainer.h"
#include "Log.h"
#include "MapProvider.h"
#include "MapProviderNotifier.h"
#include "MyCom.h"
#include "MyPlant4.h"
#include "NavAreaContainer.h"
#include "NavMapPainter.h"
#include "PathNetwork.h"
#include "PathStatus.h"
#include "Pose.h"
#include "RobotContainer.h"
#include "StationsContainer.h"
#include "Utils.h"

#include "tivtest_fleetserverpeer.h"
#include "tivtest_privatehome.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlExpression>
#include <QStandardPaths>
#include <QTimer>
#include <QtQml>
#include <QtTest>

#include <atomic>
#include <cstdio>
#include <memory>

namespace {

// Decides which checks a registration row gets. A singleton must be one shared object, an
// uncreatable type must be known but refuse to be made in QML, and a creatable one must yield an
// object.
enum class Kind { Singleton, Uncreatable, Creatable };

// As first argument it turns this test program into the child process. The shutdown test passes it
// and main looks for it.
const char shutdownScenarioOption[] = "--shutdown-scenario";

// The names of the process's threads, as the kernel knows them.
QStringList runningThreads()
{
    QStringList names;
    // On Linux this folder holds one subfolder per thread of the process, so the length of the
    // list is also the number of threads. The entries "." and ".." are filtered out because they
    // would be counted as threads.
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        comm.open(QIODevice::ReadOnly);
        // The kernel ends the name with a newline, which is trimmed. A thread that ends after the
        // listing still counts, with an empty name.
        names << QString::fromLocal8Bit(comm.readAll().trimmed());
    }
    return names;
}

// Runs in a child process, as main runs: start-up, the window, a fleet connection to the address given, then the
// end of the event loop and the shutdown. Prints the threads that run before and after the shutdown.
int runShutdownScenario(int argc, char** argv)
{
    // Switches the standard paths to their test locations before any start-up code can ask for
    // one.
    QStandardPaths::setTestModeEnabled(true);
    // Read before the application exists, because its constructor may remove arguments it
    // recognises and shift the rest. The caller has checked that there are at least three
    // arguments.
    const QString address = QString::fromLatin1(argv[2]);
    // Held by pointer rather than on the stack, so that it can be handed to the shutdown while
    // this function goes on and counts threads.
    auto app = std::make_unique<QGuiApplication>(argc, argv);
    ConsoleStartup::nameApplication();
    ConsoleStartup::registerMetaTypes();
    ConsoleStartup::createEagerObjects();
    ConsoleStartup::registerQmlTypes();
    auto engine = ConsoleStartup::loadMainWindow();
    // No root object means that the main window's QML did not load. The parent takes any exit code
    // other than 0 as a failure and shows the error output.
    if (engine->rootObjects().isEmpty())
        return 2;

    // Connected before the connection is started, so that no status change is missed. The zero
    // timer puts the quit off until the event loop runs: a quit called before exec would have no
    // effect, and one called here would act in the middle of the signal.
    QObject::connect(MyCom::_impl, &MyCom::connectionStatusChanged, app.get(), [](int status) {
        if (status == 2)
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    });
    MyCom::_impl->setServerAddress(address);
    MyCom::_impl->establishConnection();
    // Nothing here limits the wait. If the awaited status does not come, the parent's time limit
    // ends the test.
    const int exitCode = app->exec();

    // Has to be counted before the shutdown. The parent expects more than one thread here, which
    // shows that there were workers to stop.
    const int threadsWhileConnected = runningThreads().size();
    ConsoleStartup::shutDown(std::move(engine), std::move(app));
    const QStringList left = runningThreads();
    // Names are joined by commas and come last, so the parent can take everything after the third
    // space as one field, even if a thread name contains spaces.
    std::printf("threads %d %d %s\n", threadsWhileConnected, int(left.size()), qPrintable(left.join(QLatin1Char(','))));
    std::fflush(stdout);
    return exitCode;
}

} // namespace

// The macro specialises a template of Qt's own, so it must stand outside the unnamed namespace. It
// lets the kind be stored in a test column.
Q_DECLARE_METATYPE(Kind)

class tst_startup : public QObject
{
    Q_OBJECT

private:
    // What start-up made before the QML, kept to compare with what the QML sees.
    QHash<QString, QObject*> m_eager;
    // Made once in initTestCase and shared by the tests, then handed to the shutdown in
    // cleanupTestCase.
    std::unique_ptr<QQmlApplicationEngine> m_engine;

    // Lets a small QML document fetch the singleton and hand it back through a property. For
    // "tiv.log" and "Log" it imports tiv.log 1.0 and binds instance to Log. The result is null if
    // the document cannot be created, for example when the module is unknown.
    QObject* singletonSeenByQml(const QString& uri, const QString& name)
    {
        QQmlComponent component(m_engine.get());
        component.setData(QStringLiteral("import QtQml 2.15\nimport %1 1.0\nQtObject { property QtObject instance: %2 }")
                              .arg(uri, name)
                              .toUtf8(),
                          QUrl());
        std::unique_ptr<QObject> user(component.create());
        if (!user)
            return nullptr;
        // The helper object is destroyed on return. The pointer outlives it because the property
        // merely refers to the singleton.
        return user->property("instance").value<QObject*>();
    }

    // The caller supplies the component so that it can still read the errors after a failed
    // creation, when the returned pointer is null.
    std::unique_ptr<QObject> createInQml(const QString& uri, const QString& name, QQmlComponent& component)
    {
        component.setData(QStringLiteral("import %1 1.0\n%2 {}").arg(uri, name).toUtf8(), QUrl());
        return std::unique_ptr<QObject>(component.create());
    }

    // The table is built on each call because the pointers change as objects are made; a static
    // one would keep the values of the first call. An unknown name gives null, so every singleton
    // row in the registration table needs an entry here.
    static QObject* implOf(const QString& name)
    {
        const QHash<QString, QObject*> impls{
            {QStringLiteral("Utils"), Utils::_impl},
            {QStringLiteral("MyCom"), MyCom::_impl},
            {QStringLiteral("MyPlant4"), MyPlant4::_impl},
            {QStringLiteral("RobotContainer"), RobotContainer::_impl},
            {QStringLiteral("JobContainer"), JobContainer::_impl},
            {QStringLiteral("MapProviderNotifier"), MapProviderNotifier::_impl},
            {QStringLiteral("NavMapPainter"), NavMapPainter::_impl},
            {QStringLiteral("NavAreaContainer"), NavAreaContainer::_impl},
            {QStringLiteral("GoalPoseContainer"), GoalPoseContainer::_impl},
            {QStringLiteral("StationsContainer"), StationsContainer::_impl},
            {QStringLiteral("PathStatus"), PathStatus::_impl},
            {QStringLiteral("PathNetwork"), PathNetwork::_impl},
            {QStringLiteral("DebugObjects"), DebugObjects::_impl},
            {QStringLiteral("Log"), Log::_impl},
            {QStringLiteral("AppSettings"), AppSettings::_impl},
            {QStringLiteral("Help"), Help::_impl},
        };
        return impls.value(name);
    }

private slots:
    void initTestCase()
    {
        // From here to the registration of the QML types the order is that of the shutdown
        // scenario.
        QStandardPaths::setTestModeEnabled(true);
        ConsoleStartup::nameApplication();
        ConsoleStartup::registerMetaTypes();
        ConsoleStartup::createEagerObjects();
        // These singletons must exist before any QML asks for them. The registered ones missing
        // here are merely compared after their first use in QML.
        for (const char* name : {"NavMapPainter", "GoalPoseContainer", "StationsContainer", "NavAreaContainer", "MyCom",
                                 "MyPlant4", "DebugObjects", "RobotContainer", "JobContainer", "PathStatus",
                                 "PathNetwork"}) {
            QObject* made = implOf(QLatin1String(name));
            QVERIFY2(made, name);
            m_eager.insert(QLatin1String(name), made);
        }
        ConsoleStartup::registerQmlTypes();
        // A bare engine without the main window, so the tests below look at registrations and
        // properties without loading the interface.
        m_engine = std::make_unique<QQmlApplicationEngine>();
        ConsoleStartup::addImageProviders(*m_engine);
        ConsoleStartup::setContextProperties(*m_engine);
    }

    void cleanupTestCase()
    {
        // The application is a local object of main, so there is none to hand over here.
        ConsoleStartup::shutDown(std::move(m_engine), nullptr);
    }

    void applicationIsNamedForItsSettings()
    {
        // This program sets neither name itself; both come from the naming step in initTestCase.
        QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("TIV GmbH"));
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Korvella Plant"));
    }

    void registration_data()
    {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<QString>("name");
        QTest::addColumn<Kind>("kind");
        // Each type has a module of its own, so the module name can serve as a unique row name.
        // The second string is the name used in QML, which can differ from that of the class.
        const struct
        {
            const char* uri;
            const char* name;
            Kind kind;
        } table[] = {
            {"tiv.utils", "Utils", Kind::Singleton},
            {"tiv.mycom", "MyCom", Kind::Singleton},
            {"tiv.myplant4", "MyPlant4", Kind::Singleton},
            {"tiv.robotdata", "RobotData", Kind::Uncreatable},
            {"tiv.robotcontainer", "RobotContainer", Kind::Singleton},
            {"tiv.jobcontainer", "JobContainer", Kind::Singleton},
            {"tiv.mapprovidernotifier", "MapProviderNotifier", Kind::Singleton},
            {"tiv.navmappainter", "NavMapPainter", Kind::Singleton},
            {"tiv.navareapoint", "NavAreaPoint", Kind::Uncreatable},
            {"tiv.navarea", "NavArea", Kind::Uncreatable},
            {"tiv.navareacontainer", "NavAreaContainer", Kind::Singleton},
            {"tiv.pose", "Pose", Kind::Creatable},
            {"tiv.goalpose", "GoalPose", Kind::Uncreatable},
            {"tiv.goalposecontainer", "GoalPoseContainer", Kind::Singleton},
            {"tiv.station", "Station", Kind::Uncreatable},
            {"tiv.stationscontainer", "StationsContainer", Kind::Singleton},
            {"tiv.pathstatusdata", "PathStatusData", Kind::Uncreatable},
            {"tiv.pathstatus", "PathStatus", Kind::Singleton},
            {"tiv.pathnode", "PathNode", Kind::Uncreatable},
            {"tiv.path", "TIVPath", Kind::Uncreatable},
            {"tiv.pathnetwork", "PathNetwork", Kind::Singleton},
            {"tiv.debugobject", "DebugObject", Kind::Uncreatable},
            {"tiv.debugobjects", "DebugObjects", Kind::Singleton},
            {"tiv.log", "Log", Kind::Singleton},
            {"tiv.appsettings", "AppSettings", Kind::Singleton},
            {"tiv.help", "Help", Kind::Singleton},
        };
        for (const auto& entry : table)
            QTest::newRow(entry.uri) << QString::fromLatin1(entry.uri) << QString::fromLatin1(entry.name) << entry.kind;
    }

    void registration()
    {
        QFETCH(QString, uri);
        QFETCH(QString, name);
        QFETCH(Kind, kind);
        // The lookup gives a negative number for a type that is not registered under this module,
        // version 1.0 and name.
        QVERIFY(qmlTypeId(uri.toLatin1(), 1, 0, name.toLatin1()) >= 0);

        switch (kind) {
        case Kind::Singleton: {
            // QML goes first, because a singleton that start-up did not make may come into being
            // with this access. Its pointer is looked up afterwards.
            QObject* first = singletonSeenByQml(uri, name);
            QVERIFY(first);
            QCOMPARE(first, implOf(name));
            // Objects made at start-up must be the very ones that QML gets, not second instances
            // made on demand.
            if (m_eager.contains(name))
                QCOMPARE(first, m_eager.value(name));
            // A second document must reach the same object, so the registration does not make one
            // per use.
            QCOMPARE(singletonSeenByQml(uri, name), first);
            break;
        }
        case Kind::Uncreatable: {
            QQmlComponent component(m_engine.get());
            // The type was found above, so a failure here comes from creating it and not from a
            // missing name.
            QVERIFY(!createInQml(uri, name, component));
            QVERIFY(component.isError());
            break;
        }
        case Kind::Creatable: {
            QQmlComponent component(m_engine.get());
            const std::unique_ptr<QObject> pose = createInQml(uri, name, component);
            QVERIFY2(pose, qPrintable(component.errorString()));
            // Checks the C++ class behind the QML name. It fits the single creatable row; another
            // creatable type would need its own cast.
            QVERIFY(qobject_cast<Pose*>(pose.get()));
            break;
        }
        }
    }

    // The two types whose QML names differ from their classes are known only by those names.
    void renamedTypesHaveOnlyTheirQmlNames()
    {
        QVERIFY(qmlTypeId("tiv.path", 1, 0, "Path") < 0);
        QVERIFY(qmlTypeId("tiv.robotdata", 1, 0, "Robot") < 0);
        // Shows that the module itself is known, so the failed lookups of "Path" above are due to
        // the name.
        QVERIFY(qmlTypeId("tiv.path", 1, 0, "TIVPath") >= 0);
    }

    void contextProperties()
    {
        // Evaluated in the root context, as the interface's QML would see it. An undefined name
        // gives an invalid value and fails the comparison.
        QQmlExpression version(m_engine->rootContext(), nullptr, QStringLiteral("KorvellaPlantVersion"));
        QCOMPARE(version.evaluate(), QVariant(QStringLiteral("2.3.8")));
        QQmlExpression splash(m_engine->rootContext(), nullptr, QStringLiteral("ShowSplashScreen"));
        QCOMPARE(splash.evaluate(), QVariant(true));
    }

    void imageProviders()
    {
        // The engine gives null for an unknown provider name. The casts bring both sides to the
        // one type that the comparison needs.
        QCOMPARE(m_engine->imageProvider(QStringLiteral("DebugObjectsImageProvider")),
                 static_cast<QQmlImageProviderBase*>(DebugObjectsImageProvider::_impl));
        QCOMPARE(m_engine->imageProvider(QStringLiteral("MapProvider")),
                 static_cast<QQmlImageProviderBase*>(MapProvider::_impl));
        QCOMPARE(m_engine->imageProvider(QStringLiteral("CameraImageProvider")),
                 static_cast<QQmlImageProviderBase*>(CameraImageProvider::_impl));
        // Without this, a provider that was neither made nor added would pass above, as null
        // equals null.
        QVERIFY(DebugObjectsImageProvider::_impl && MapProvider::_impl && CameraImageProvider::_impl);
    }

    // The whole program in a child process against the fleet-server peer: connected, then the event loop ends;
    // the shutdown stops the connection's worker threads before the engine and the application go, and leaves
    // only the main thread.
    void shutdownLeavesNoThreadRunning()
    {
        tivtest::FleetServerPeer peer;
        // Atomic because the directly connected handler runs in whichever thread emits the signal.
        // The highest count is kept apart, since the current one falls back to 0 when the child
        // leaves: after 1 and then 0, it still holds 1.
        std::atomic<int> mostClients{0};
        std::atomic<int> clients{0};
        QObject::connect(peer.peerServer().server(), &tiv::rpc::Server::numClientsConnectedChanged,
                         peer.peerServer().server(),
                         [&](int count) {
                             clients = count;
                             mostClients = std::max(mostClients.load(), count);
                         },
                         Qt::DirectConnection);

        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The child needs no display and no graphics hardware with these two settings, which are
        // added to a copy of the parent's environment.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        program.setProcessEnvironment(environment);
        // Keeps the report on standard output free of log lines, which go to standard error.
        program.setProcessChannelMode(QProcess::SeparateChannels);
        // Starts this same executable again; the option becomes argv[1] and the peer's address
        // argv[2].
        program.start(QCoreApplication::applicationFilePath(),
                      {QLatin1String(shutdownScenarioOption), peer.address()});
        // The wait keeps the parent's event loop running, so process and peer events are handled
        // meanwhile. It gives up after two minutes.
        QTRY_COMPARE_WITH_TIMEOUT(program.state(), QProcess::NotRunning, 120000);
        const QByteArray errors = program.readAllStandardError();
        // Tells a crash from an ordinary end, as the exit code means something only after the
        // latter.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY2(program.exitCode() == 0, errors.right(2000).constData());

        // "threads <while connected> <after the shutdown> <names left>"
        const QByteArray report = program.readAllStandardOutput().trimmed();
        // For "threads 9 1 main" the first three fields are "threads", "9" and "1", and the rest
        // after the third space is "main". An empty report yields two entries and fails the size
        // check.
        const QList<QByteArray> figures = report.split(' ').mid(0, 3) << QString::fromUtf8(report).section(QLatin1Char(' '), 3).toUtf8();
        QVERIFY2(figures.size() == 4, report.constData());
        QCOMPARE(figures.at(0), QByteArray("threads"));
        // Worker threads ran while connected, and none is left.
        QVERIFY(figures.at(1).toInt() > 1);
        QVERIFY2(figures.at(2).toInt() == 1, figures.at(3).constData());
        // The peer saw the console connect and go away.
        QVERIFY(mostClients >= 1);
        // The peer may notice the disconnection a little after the process has ended, so this
        // waits instead of comparing once.
        QTRY_COMPARE(clients.load(), 0);
    }
};

int main(int argc, char** argv)
{
    // Made before the roles split, so that test run and child process each have one for as long as
    // main runs.
    const tivtest::PrivateHome home;
    if (argc >= 3 && qstrcmp(argv[1], shutdownScenarioOption) == 0)
        return runShutdownScenario(argc, argv);
    // Created after the branch above, because the scenario makes its own application and a process
    // may have just one. The test object follows it and is therefore destroyed first.
    QGuiApplication app(argc, argv);
    tst_startup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startup.moc"
