/*
 * Calls the plant object's commands and checks the text that reaches a peer, then lets the peer
 * publish map directories and checks what the plant keeps of them. One connection, made in
 * initTestCase, serves all the tests, so the plant's map list and the peer's logs carry over from
 * one test to the next. Qt Test runs the slots in the order they are declared, which the test of
 * the state before the first directory depends on. To show that nothing was sent, a test sends a
 * marker command afterwards and looks at what arrived before it.
 */
#include "apptest_fleet.h"
#include "apptest_images.h"
#include "PeerJson.h"

#include <QtTest>

#include <functional>

using apptest::FleetFixture;
using Document = tivtest::FleetServerPeer::Document;
using Action = std::function<void()>;
// Lets a std::function be a column of a test table and be read back with QFETCH. It has to stand
// at global scope and before the first addColumn<Action>.
Q_DECLARE_METATYPE(Action)

namespace {

// Looks up the instance at each call and does not check for null, so it may only be used while the
// plant exists. The lambdas in the tables call it when a row runs, not when the table is built.
MyPlant4& plant() { return *MyPlant4::_impl; }

} // namespace

// A new test must not assume an empty map list or an empty command log: it should publish the
// directory it needs and count from the log's current size.
class TestFleetCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void commandArrivesAsItsText_data();
    void commandArrivesAsItsText();
    void mapDirectoryBeforeTheFirstDocument();
    void mapDirectoryWithPreviews();
    void sameMapDirectoryAgainChangesNothing();
    void laterDefaultWinsAndEmptyDirectoryEmpties();
    void hugeDirectoryIsCapped();
    void previewIsDecodedAtTheSizeItIsShown_data();
    void previewIsDecodedAtTheSizeItIsShown();
    void previewsBeyondTheBoundAreLeftOut();
    void mapDirectoryRequests_data();
    void mapDirectoryRequests();

private:
    /// Publishes a map directory and waits until the link took it (or ignored it).
    bool publishDirectory(const QByteArray& json, const QByteArray& previews);
    std::unique_ptr<FleetFixture> m_fleet;
};

void TestFleetCommands::initTestCase()
{
    // The settings come before the fixture, so that everything the fixture builds already runs
    // with them.
    apptest::useTestSettings("tst_fleetcommands");
    m_fleet = std::make_unique<FleetFixture>();
    QVERIFY(m_fleet->connectToNewPeer());
}

void TestFleetCommands::cleanupTestCase()
{
    m_fleet.reset();
}

void TestFleetCommands::commandArrivesAsItsText_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("expected"); // empty: nothing may be sent
    QTest::newRow("goto") << Action([] { plant().gotoPosition(3, 12); }) << "GotoPosition 3 12";
    // Reals go out with as many digits as they need: 1.23456789 is not cut to six digits, and 90
    // gets no decimal point.
    QTest::newRow("pose, shortest reals") << Action([] { plant().setRobotPose(2, 1.23456789, -0.25, 90); })
                                          << "SetRobotPose 2 1.23456789 -0.25 90";
    QTest::newRow("pose, halves") << Action([] { plant().setRobotPose(2, 1.5, -0.25, 90); })
                                  << "SetRobotPose 2 1.5 -0.25 90";
    // Six significant digits, a common default, would turn 123456789.125 into 1.23457e+08. The
    // full number without an exponent is expected.
    QTest::newRow("pose, tenth and large") << Action([] { plant().setRobotPose(11, 0.1, 123456789.125, -180); })
                                           << "SetRobotPose 11 0.1 123456789.125 -180";
    QTest::newRow("start mapping") << Action([] { plant().startMapping(1, QStringLiteral("Hall_2")); })
                                   << "StartMapping 1 \"Hall_2\"";
    QTest::newRow("start mapping, dash") << Action([] { plant().startMapping(4, QStringLiteral("west-3")); })
                                         << "StartMapping 4 \"west-3\"";
    // A name that does not fit is not repaired or shortened: the whole command is dropped. The
    // accepted names above have letters, digits, an underscore or a dash.
    QTest::newRow("map name with a blank") << Action([] { plant().startMapping(1, QStringLiteral("Hall 2")); })
                                           << "";
    // Put between quotes unchanged, this name would read as StartMapping 1 "Hall" 1 "x", with two
    // more arguments. Nothing may be sent for it.
    QTest::newRow("map name with a quote")
        << Action([] { plant().startMapping(1, QStringLiteral("Hall\" 1 \"x")); }) << "";
    QTest::newRow("empty map name") << Action([] { plant().startMapping(1, QString()); }) << "";
    QTest::newRow("stop mapping") << Action([] { plant().stopMapping(7); }) << "StopMapping 7";
    QTest::newRow("abort mapping") << Action([] { plant().abortMapping(); }) << "AbortMapping";
    // 65600 does not fit into 16 bits, where it would become 64, so the row shows that job ids are
    // carried in a wider type.
    QTest::newRow("delete job") << Action([] { plant().deleteJob(65600); }) << "DeleteJob 65600";
    QTest::newRow("end task") << Action([] { plant().endTask(5); }) << "EndTask 5";
    QTest::newRow("clear error") << Action([] { plant().clearError(5); }) << "ClearError 5";
    QTest::newRow("abort job and clear error") << Action([] { plant().abortJobAndClearError(6); })
                                               << "AbortJobAndClearError 6";
    QTest::newRow("clear path network nodes") << Action([] { plant().clearAllPathNetworkNodes(8); })
                                              << "ClearAllPathNetworkNodes 8";
    // Robot 99 has never been announced, so there is no position to store and no command goes out.
    QTest::newRow("teach position of an unknown robot") << Action([] { plant().storeCurrentPosition(99); }) << "";
    QTest::newRow("person tracking without a job list")
        << Action([] { plant().startPersonTracking(2, 1.5, 2.5); }) << "";
    QTest::newRow("follow person without a job list")
        << Action([] { plant().setPersonTrackingEnabled(2, true); }) << "";
}

void TestFleetCommands::commandArrivesAsItsText()
{
    QFETCH(Action, action);
    QFETCH(QString, expected);
    // The peer's log grows over all rows, so each row looks only at what comes after this point.
    const int before = m_fleet->peer->commands().size();
    action();
    // A command sent after it marks the end: commands leave in the order they were sent.
    static int markerId = 424242;
    // The number must differ in each row. With a fixed marker the previous row's last command
    // would already match, the wait would end at once, and a late or unwanted command would be
    // missed.
    ++markerId;
    const QString marker = QStringLiteral("EndTask %1").arg(markerId);
    plant().endTask(markerId);
    // value() gives an empty string for index -1, so an empty log simply keeps the wait going.
    QTRY_COMPARE_WITH_TIMEOUT(m_fleet->peer->commands().value(m_fleet->peer->commands().size() - 1), marker, 10000);
    QStringList received = m_fleet->peer->commands().mid(before);
    // Takes off the marker. What is left is exactly what the action sent, so a duplicate or an
    // additional command fails the comparison as well.
    received.removeLast();
    QCOMPARE(received, expected.isEmpty() ? QStringList() : QStringList{expected});
}

void TestFleetCommands::mapDirectoryBeforeTheFirstDocument()
{
    QCOMPARE(plant().mapList().toStringList(), QStringList());
    QCOMPARE(plant().defaultMapIndex(), -1);
    QCOMPARE(plant().mapName(0), QStringLiteral("na"));
    QVERIFY(!plant().mapListContains(QString()));
    // Without a directory any name counts as the default map. Once a directory names a default,
    // only that map does, as mapDirectoryWithPreviews() checks.
    QVERIFY(plant().isDefaultMap(QStringLiteral("Hall")));
}

bool TestFleetCommands::publishDirectory(const QByteArray& json, const QByteArray& previews)
{
    // The barrier runs only if publishing worked. It covers the directory but not the decoding of
    // previews, so tests that send previews wait for mapListChanged too, while the others can
    // check at once.
    return m_fleet->peer->publishMapDirectoryWithPreviews(json, previews) && apptest::fleetBarrier(*m_fleet->peer);
}

void TestFleetCommands::mapDirectoryWithPreviews()
{
    QImage hallImage(4, 3, QImage::Format_RGB32);
    hallImage.fill(Qt::blue);
    const QByteArray hall = apptest::png(hallImage);
    QImage yardImage(2, 2, QImage::Format_RGB32);
    yardImage.fill(Qt::green);
    const QByteArray yard = apptest::png(yardImage);
    // Hall's preview starts at 0 and Yard's at hall.size(). Dock starts where Yard does but asks
    // for one byte more than Yard has, so it ends one byte behind the data.
    const QByteArray previews = hall + yard;
    // The third preview reaches beyond the data part: the map is listed without one.
    const QByteArray json = QStringLiteral("{\"DATA\": ["
                                           "{\"name\": \"Hall\", \"isdefault\": 0, \"previewOffset\": 0, \"previewSize\": %1},"
                                           "{\"name\": \"Yard\", \"isdefault\": 1, \"previewOffset\": %1, \"previewSize\": %2},"
                                           "{\"name\": \"Dock\", \"previewOffset\": %1, \"previewSize\": %3},"
                                           "{\"name\": \"Store\"}]}")
                                .arg(hall.size())
                                .arg(yard.size())
                                .arg(yard.size() + 1)
                                .toLatin1();
    // The spy has to be there before publishing, as the change may already be signalled while
    // publishDirectory() waits.
    QSignalSpy changed(&plant(), &MyPlant4::mapListChanged);
    QVERIFY(publishDirectory(json, previews));
    // The previews are decoded off the main thread; the directory changes once they are in.
    QTRY_COMPARE(changed.count(), 1);
    QCOMPARE(plant().mapList().toStringList(), (QStringList{"Hall", "Yard", "Dock", "Store"}));
    QCOMPARE(plant().defaultMapIndex(), 1);
    QCOMPARE(plant().mapName(3), QStringLiteral("Store"));
    // Index 4 is one behind the last of four maps. Out of range on either side gives "na", which
    // is also the answer when there is no list.
    QCOMPARE(plant().mapName(4), QStringLiteral("na"));
    QCOMPARE(plant().mapName(-1), QStringLiteral("na"));
    QVERIFY(plant().mapListContains(QStringLiteral("Dock")));
    QVERIFY(!plant().mapListContains(QStringLiteral("dock")));
    QVERIFY(plant().isDefaultMap(QStringLiteral("Yard")));
    QVERIFY(!plant().isDefaultMap(QStringLiteral("Hall")));
    QVERIFY(!plant().isDefaultMap(QStringLiteral("Nowhere")));
    const QMap<QString, QImage> stored = plant().mapPreviews();
    // A map without a usable preview has no entry at all, rather than a null image: Dock and Store
    // are missing here though they are in the list.
    QCOMPARE(stored.keys(), (QStringList{"Hall", "Yard"}));
    // PNG keeps the pixels exactly, so whole images can be compared. The conversion only evens out
    // the format in which the decoder returned them.
    QCOMPARE(stored.value("Hall").convertToFormat(QImage::Format_RGB32), hallImage);
    QCOMPARE(stored.value("Yard").convertToFormat(QImage::Format_RGB32), yardImage);
}

void TestFleetCommands::sameMapDirectoryAgainChangesNothing()
{
    const QByteArray json = "{\"DATA\": [{\"name\": \"Hall\", \"isdefault\": 1}, {\"name\": \"Yard\"}]}";
    QVERIFY(publishDirectory(json, QByteArray()));
    // Attached after the first directory, so that one's own change is not counted.
    QSignalSpy changed(&plant(), &MyPlant4::mapListChanged);
    // Same names and default, now with a preview: nothing changes, the preview is not taken.
    const QByteArray preview = apptest::png(QImage(2, 2, QImage::Format_RGB32));
    const QByteArray withPreview = QStringLiteral("{\"DATA\": [{\"name\": \"Hall\", \"isdefault\": 1, "
                                                  "\"previewOffset\": 0, \"previewSize\": %1}, {\"name\": \"Yard\"}]}")
                                       .arg(preview.size())
                                       .toLatin1();
    QVERIFY(publishDirectory(withPreview, preview));
    QCOMPARE(changed.count(), 0);
    // Also shows that the previews of the directory before are gone: the new list replaced them,
    // although it has a "Hall" as well.
    QVERIFY(plant().mapPreviews().isEmpty());
    // A changed default alone is a change.
    QVERIFY(publishDirectory("{\"DATA\": [{\"name\": \"Hall\"}, {\"name\": \"Yard\", \"isdefault\": 2}]}", {}));
    QCOMPARE(changed.count(), 1);
    // "isdefault" is 2 here, so a number other than 1 marks the default too.
    QCOMPARE(plant().defaultMapIndex(), 1);
}

void TestFleetCommands::laterDefaultWinsAndEmptyDirectoryEmpties()
{
    QSignalSpy changed(&plant(), &MyPlant4::mapListChanged);
    QVERIFY(publishDirectory("{\"DATA\": [{\"name\": \"A\", \"isdefault\": 1}, {\"name\": \"B\", \"isdefault\": 1}, "
                             "{\"name\": \"C\", \"isdefault\": true}]}",
                             {}));
    // A and B both claim to be the default and the later one, index 1, wins. C comes later still,
    // but its value is a JSON true and not a number, so it does not count.
    QCOMPARE(plant().defaultMapIndex(), 1);
    // A document without "DATA" is taken as an empty directory, not ignored: the list is emptied
    // and the default goes back to -1.
    QVERIFY(publishDirectory("{\"nothing\": 1}", {}));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(plant().mapList().toStringList(), QStringList());
    QCOMPARE(plant().defaultMapIndex(), -1);
    QVERIFY(publishDirectory("{\"DATA\": []}", {}));
    // The list was already empty, so the count stays at 2: one for A, B, C and one for the
    // emptying.
    QCOMPARE(changed.count(), 2);
}

void TestFleetCommands::hugeDirectoryIsCapped()
{
    QByteArray json = "{\"DATA\": [";
    for (int i = 0; i < PeerJson::maxEntries + 5; ++i)
        json += QStringLiteral("%1{\"name\": \"m%2\"}").arg(i ? "," : "").arg(i).toLatin1();
    json += "]}";
    QVERIFY(publishDirectory(json, {}));
    const QStringList names = plant().mapList().toStringList();
    // The first maxEntries names are kept and the rest is cut off; the directory as a whole is not
    // refused. Names count from m0, so the last one kept is maxEntries - 1.
    QCOMPARE(names.size(), PeerJson::maxEntries);
    QCOMPARE(names.last(), QStringLiteral("m%1").arg(PeerJson::maxEntries - 1));
}

void TestFleetCommands::previewIsDecodedAtTheSizeItIsShown_data()
{
    QTest::addColumn<QSize>("sent");
    QTest::addColumn<QSize>("kept");
    QTest::newRow("largest, square") << QSize(4096, 4096) << QSize(190, 190);
    // Previews are fitted into 190 x 190 with their proportions kept. The longer side decides:
    // 1000 x 500 is scaled by 0.19 to 190 x 95, and 300 x 3000 in the next row becomes 19 x 190.
    QTest::newRow("wide") << QSize(1000, 500) << QSize(190, 95);
    QTest::newRow("tall") << QSize(300, 3000) << QSize(19, 190);
    QTest::newRow("just fits") << QSize(190, 190) << QSize(190, 190);
    QTest::newRow("small, not enlarged") << QSize(50, 40) << QSize(50, 40);
}

void TestFleetCommands::previewIsDecodedAtTheSizeItIsShown()
{
    QFETCH(QSize, sent);
    QFETCH(QSize, kept);
    const QByteArray preview = apptest::png(apptest::filled(sent, QColor(30, 120, 200), QImage::Format_RGB32));
    // The size in the name makes each row a new directory. With one name for all rows the second
    // would count as unchanged, its preview would not be taken and the wait for the signal would
    // fail.
    const QString name = QStringLiteral("Hall %1x%2").arg(sent.width()).arg(sent.height());
    const QByteArray json = QStringLiteral("{\"DATA\": [{\"name\": \"%1\", \"previewOffset\": 0, \"previewSize\": %2}]}")
                                .arg(name)
                                .arg(preview.size())
                                .toLatin1();
    QSignalSpy changed(&plant(), &MyPlant4::mapListChanged);
    QVERIFY(publishDirectory(json, preview));
    QTRY_COMPARE(changed.count(), 1);
    const QImage stored = plant().mapPreviews().value(name);
    QCOMPARE(stored.size(), kept);
    // The picture has a single colour, so scaling cannot mix in another and one pixel from the
    // middle is enough to show that real content was decoded.
    QCOMPARE(QColor(stored.pixel(kept.width() / 2, kept.height() / 2)), QColor(30, 120, 200));
}

void TestFleetCommands::previewsBeyondTheBoundAreLeftOut()
{
    // Every entry points at the same bytes, as a peer may.
    const QByteArray preview = apptest::png(apptest::filled(QSize(3, 2), Qt::green, QImage::Format_RGB32));
    const int entries = MyPlant4::maxPreviews + 40;
    QByteArray json = "{\"DATA\": [";
    QStringList names;
    for (int i = 0; i < entries; ++i) {
        names << QStringLiteral("bay%1").arg(i);
        json += QStringLiteral("%1{\"name\": \"%2\", \"previewOffset\": 0, \"previewSize\": %3}")
                    .arg(i ? "," : "")
                    .arg(names.last())
                    .arg(preview.size())
                    .toLatin1();
    }
    json += "]}";
    QSignalSpy changed(&plant(), &MyPlant4::mapListChanged);
    QVERIFY(publishDirectory(json, preview));
    // One change for the whole directory, not one for each decoded preview.
    QTRY_COMPARE(changed.count(), 1);
    QCOMPARE(plant().mapList().toStringList(), names);
    const QMap<QString, QImage> stored = plant().mapPreviews();
    // The bound cuts off previews and not maps: all names are listed, and the first maxPreviews
    // entries in document order get their picture.
    QStringList withPreview = names.mid(0, MyPlant4::maxPreviews);
    // QMap returns its keys sorted as text, where "bay10" comes before "bay2", so the expected
    // names need the same order.
    withPreview.sort();
    QCOMPARE(stored.keys(), withPreview);
    QCOMPARE(stored.value(names.first()).size(), QSize(3, 2));
}

void TestFleetCommands::mapDirectoryRequests_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<QByteArray>("expected"); // empty: nothing may be sent
    // The index is turned into a name before sending: 1 is "Yard" in the list the test publishes.
    // The bytes are compared as a whole, so indentation, key order and the final line break count
    // too.
    QTest::newRow("set default") << Action([] { plant().setDefaultMap(1); })
                                 << QByteArray("{\n    \"command\": \"SetDefaultMap\",\n    \"mapname\": \"Yard\"\n}\n");
    QTest::newRow("delete") << Action([] { plant().deleteMap(0); })
                            << QByteArray("{\n    \"command\": \"DeleteMap\",\n    \"mapname\": \"Hall\"\n}\n");
    // The list has two maps, so 2 is the first index behind it. Like -1 in the next row, it sends
    // no request instead of one with a placeholder name.
    QTest::newRow("set default beyond the list") << Action([] { plant().setDefaultMap(2); }) << QByteArray();
    QTest::newRow("delete before the list") << Action([] { plant().deleteMap(-1); }) << QByteArray();
}

void TestFleetCommands::mapDirectoryRequests()
{
    QFETCH(Action, action);
    QFETCH(QByteArray, expected);
    // Published in each row, because the indexes in the table refer to exactly these two maps.
    QVERIFY(publishDirectory("{\"DATA\": [{\"name\": \"Hall\"}, {\"name\": \"Yard\"}]}", {}));
    const int before = m_fleet->peer->mapDirectoryRequests().size();
    action();
    // Requests travel on their own topic; a command after them shows they were sent, in order.
    static int markerId = 525252;
    // A new number for each row, so that the wait below cannot end on the marker of an earlier
    // one.
    ++markerId;
    plant().deleteJob(markerId);
    QTRY_COMPARE_WITH_TIMEOUT(m_fleet->peer->commands().value(m_fleet->peer->commands().size() - 1),
                              QStringLiteral("DeleteJob %1").arg(markerId), 10000);
    const QList<tivtest::JsonWithData> requests = m_fleet->peer->mapDirectoryRequests().mid(before);
    if (expected.isEmpty()) {
        QCOMPARE(requests.size(), 0);
    } else {
        // The marker came by another topic and may overtake the request, so the request gets a
        // wait of its own. Expecting exactly one more than before also catches a request sent
        // twice.
        QTRY_COMPARE_WITH_TIMEOUT(m_fleet->peer->mapDirectoryRequests().size(), before + 1, 10000);
        QCOMPARE(m_fleet->peer->mapDirectoryRequests().last().json, expected);
    }
}

QTEST_MAIN(TestFleetCommands)
#include "tst_fleetcommands.moc"
