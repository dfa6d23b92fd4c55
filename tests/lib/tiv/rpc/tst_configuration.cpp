/*
 * Exercises Configuration, the table that maps channel ids and names to topic items, without a
 * server or a network. Most tests change a configuration and compare it, through describeItems()
 * and describeNames(), with lists of plain strings, so that items and names are checked
 * separately. Texts go in through load() and out through save(), and the saved ones are read back
 * with an XML parser. A QSignalSpy on changed() counts notifications; it is created after the
 * preparing calls where those must not be counted.
 */
#include <QtTest>

#include "tivtest_configurationtext.h"

#include "tiv/rpc/tiv_rpc_Exception.h"
#include "tiv/rpc/tiv_rpc_configuration_Configuration.h"

#include <QDomDocument>
#include <atomic>
#include <thread>

using tiv::rpc::ClientInfo;
using tiv::rpc::ClientInfoSet;
using tiv::rpc::configuration::Configuration;
using tiv::rpc::configuration::InfoChannelFlag;
using tiv::rpc::configuration::Item;
using tiv::rpc::configuration::LocalChannelFlag;

namespace tiv {
namespace rpc {
namespace configuration {
// Sets the counter directly, since reaching its wrap through nextId() would take about a billion
// calls.
struct ConfigurationTestAccess
{
    static void setIdCounter(Configuration &config, unsigned int next)
    {
        QMutexLocker locker(config.mutex());
        config.m_idCounter = next;
    }
};
} // namespace configuration
} // namespace rpc
} // namespace tiv
using tiv::rpc::configuration::ConfigurationTestAccess;

namespace {

// One line per item in id order: "<id> <name>" followed by the set flags and the key.
QStringList describeItems(const Configuration &config)
{
    QStringList lines;
    // The lines follow the order of ids(), so a comparison with an expected list checks that order
    // as well.
    for (unsigned int id : config.ids()) {
        const Item item = config.item(id);
        QString line = QString::number(id) + QLatin1Char(' ') + item.name();
        // The flags are written in a fixed order, whatever order the text or the call gave them
        // in. A line can read "7 cam serveronly permanent enqueued key=k".
        if (item.isServerOnly())
            line += QLatin1String(" serveronly");
        if (item.isPermanent())
            line += QLatin1String(" permanent");
        if (item.isEnqueued())
            line += QLatin1String(" enqueued");
        if (!item.sharedMemKey().isEmpty())
            line += QLatin1String(" key=") + item.sharedMemKey();
        lines << line;
    }
    return lines;
}

// "<name>=<id>" for every entry of the names table, in its order.
QStringList describeNames(const Configuration &config)
{
    // Goes through the names, not the items, and so shows when two names lead to the same id,
    // which describeItems() cannot.
    QStringList entries;
    for (const QString &name : config.names())
        entries << name + QLatin1Char('=') + QString::number(config.id(name));
    return entries;
}

QByteArray document(const char *items)
{
    // The caller passes the lines between the tags, each ended by a line feed.
    return QByteArray("<configuration>\n") + items + "</configuration>\n";
}

// `depth` elements, each inside the one before, inside an item.
QByteArray nestedInsideAnItem(int depth)
{
    // The second item is left open in the first text, and replacing the end tag adds the nested
    // elements before closing it. With depth 1, item 2 contains <x></x>.
    return document(" <item id=\"1\" name=\"a\"/>\n <item id=\"2\" name=\"b\">")
               .replace("</configuration>\n",
                        QByteArray("<x>").repeated(depth) + QByteArray("</x>").repeated(depth)
                            + "</item>\n</configuration>\n");
}

using Attributes = QMap<QString, QString>;

// The attributes of every child element of the saved document, in document order.
QList<Attributes> savedItems(const QByteArray &text)
{
    // Parsed instead of compared as text, because the order of attributes within an element is not
    // part of what is tested. A text that is not well-formed gives an empty list.
    QDomDocument document;
    if (!document.setContent(text))
        return {};
    QList<Attributes> items;
    for (QDomElement element = document.documentElement().firstChildElement(); !element.isNull();
         element = element.nextSiblingElement()) {
        // A map sorts by attribute name, so two elements with the same attributes in a different
        // order compare equal.
        Attributes attributes;
        const QDomNamedNodeMap map = element.attributes();
        for (int i = 0; i < map.count(); ++i)
            attributes.insert(map.item(i).nodeName(), map.item(i).nodeValue());
        items << attributes;
    }
    return items;
}

// The arguments of one addItem() call, in its order, so that a data row can list several items.
struct NewItem
{
    unsigned int id;
    QString name;
    bool serverOnly;
    bool permanent;
    bool enqueued;
    QString key;
};

} // namespace

// The alias Attributes matters here: written out, QMap<QString, QString> has a comma that the
// macro would take for a second argument.
Q_DECLARE_METATYPE(QList<Attributes>)
Q_DECLARE_METATYPE(NewItem)
Q_DECLARE_METATYPE(QList<NewItem>)

class tst_Configuration : public QObject
{
    Q_OBJECT
private slots:
    void load_data();
    void load();
    void loadReplacesContentAndKeepsIdCounter();

    void saveEmptyConfiguration();
    void saveOneItemLineByLine();
    void save_data();
    void save();
    void loadManyItems();
    void saveLoadRoundTrip();

    void nextIdCountsFromZero();
    void nextIdWrapsAfterLastTopicId();

    void addItemNames_data();
    void addItemNames();
    void addItemRefusesTakenName();
    void addItemUnderPresentIdReplacesItem();
    void removeItem();
    void renameItem();

    void unknownChannel();
    void itemRefThrowsNoSuchTopic();
    void itemRefChangesInPlace();
    void namesAndIdsAreOrdered();

    void setDataOnPermanentAndPlainItems();
    void registeredClients();

    void changedEmission_data();
    void changedEmission();
    void batchSuppressesChangedUntilEnd();
    void copyKeepsBatchAssignmentDoesNot();
    void assignmentCopiesContentAndEmits();
    void changedIsEmittedWithoutLock();
    void travelsAsMetaType();
};

// The items and names columns hold the state after the load for failed loads too, since some
// failures leave part of the content behind.
void tst_Configuration::load_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("empty configuration") << QByteArray("<configuration/>\n") << true << QStringList()
                                         << QStringList();
    QTest::newRow("one plain item") << document(" <item id=\"0\" name=\"a\"/>\n") << true << QStringList{"0 a"}
                                    << QStringList{"a=0"};
    // Attributes may come in any order, and each one sets only its own property.
    QTest::newRow("flags and key")
        << document(" <item enqueued=\"true\" sharedMemKey=\"TIV_RPC_1_0_cam_0\" permanent=\"true\" id=\"7\""
                    " serveronly=\"true\" name=\"cam\"/>\n")
        << true << QStringList{"7 cam serveronly permanent enqueued key=TIV_RPC_1_0_cam_0"} << QStringList{"cam=7"};
    // The text " TRUE " becomes "true" before it is compared.
    QTest::newRow("flags trimmed and lower-cased")
        << document(" <item id=\"1\" name=\"a\" permanent=\" TRUE \" serveronly=\"True\" enqueued=\"  tRuE\"/>\n")
        << true << QStringList{"1 a serveronly permanent enqueued"} << QStringList{"a=1"};
    // Only the word true switches a flag on; other texts leave it off and do not fail the load.
    QTest::newRow("1, yes and false are not true")
        << document(" <item id=\"1\" name=\"a\" permanent=\"1\" serveronly=\"yes\" enqueued=\"false\"/>\n") << true
        << QStringList{"1 a"} << QStringList{"a=1"};
    // 2147483653 is 0x80000005 and 1073741829 is 0x40000005, the two twins of channel 5. Unlike
    // addItem(), load() adds no suffix. The items are in numerical order, with the local twin
    // first, while the names are in alphabetical order, with "__info" first.
    QTest::newRow("twin names kept as written")
        << document(" <item id=\"2147483653\" name=\"odometry__info\" serveronly=\"true\" permanent=\"true\"/>\n"
                    " <item id=\"1073741829\" name=\"odometry__local\"/>\n")
        << true << QStringList{"1073741829 odometry__local", "2147483653 odometry__info serveronly permanent"}
        << QStringList{"odometry__info=2147483653", "odometry__local=1073741829"};
    QTest::newRow("largest 32-bit id") << document(" <item id=\"4294967295\" name=\"a\"/>\n") << true
                                       << QStringList{"4294967295 a"} << QStringList{"a=4294967295"};
    // 4294967296 is one more than 32 bits can hold. An item with a bad id or a missing attribute
    // is passed over, and the load goes on to item 6.
    QTest::newRow("bad ids and missing attributes skipped")
        << document(" <item id=\"abc\" name=\"a\"/>\n <item id=\"-1\" name=\"b\"/>\n"
                    " <item id=\"4294967296\" name=\"c\"/>\n <item id=\"\" name=\"d\"/>\n"
                    " <item id=\"5\"/>\n <item name=\"e\"/>\n <item id=\"6\" name=\"f\"/>\n")
        << true << QStringList{"6 f"} << QStringList{"f=6"};
    // A child of the root counts as an item by its attributes, whatever its tag.
    QTest::newRow("tag name not examined") << document(" <topic id=\"3\" name=\"x\"/>\n") << true
                                           << QStringList{"3 x"} << QStringList{"x=3"};
    QTest::newRow("comments and text skipped")
        << document(" <!-- topics -->\n text\n <item id=\"3\" name=\"x\"/>\n") << true << QStringList{"3 x"}
        << QStringList{"x=3"};
    // The format holds items in the root and nothing inside an item: anything deeper is a bad configuration.
    QTest::newRow("element inside an item") << document(" <group><item id=\"3\" name=\"x\"/></group>\n") << false
                                            << QStringList() << QStringList();
    // Items 1 and 2 come before the nested element and are still not kept, unlike with a duplicate
    // name below.
    QTest::newRow("element inside an item after good items") << nestedInsideAnItem(1) << false << QStringList()
                                                             << QStringList();
    // Depth must lead to a plain failure. A reader that called itself for each level could run out
    // of stack here.
    QTest::newRow("100 000 elements nested inside an item") << nestedInsideAnItem(100000) << false
                                                            << QStringList() << QStringList();
    QTest::newRow("items nested 100 000 deep") << tivtest::nestedItemsConfiguration(100000) << false
                                               << QStringList() << QStringList();
    // Both too deep and not well-formed; again the result is false with nothing loaded.
    QTest::newRow("100 000 elements nested and never closed")
        << QByteArray("<configuration><item id=\"1\" name=\"a\">") + QByteArray("<x>").repeated(100000) << false
        << QStringList() << QStringList();
    QTest::newRow("escaped name") << document(" <item id=\"1\" name=\"a&amp;b&lt;c&quot;\"/>\n") << true
                                  << QStringList{"1 a&b<c\""} << QStringList{"a&b<c\"=1"};
    // The name of the root is compared with regard to case.
    QTest::newRow("capital C root") << QByteArray("<Configuration>\n <item id=\"0\" name=\"a\"/>\n</Configuration>\n")
                                    << false << QStringList() << QStringList();
    QTest::newRow("not well-formed") << QByteArray("<configuration>\n <item id=\"0\" name=\"a\"/>\n") << false
                                     << QStringList() << QStringList();
    QTest::newRow("empty text") << QByteArray() << false << QStringList() << QStringList();
    // Reading stops at the third item, whose name is taken. Items 1 and 2 stay, and item 4 is
    // never reached.
    QTest::newRow("duplicate name keeps items before it")
        << document(" <item id=\"1\" name=\"a\"/>\n <item id=\"2\" name=\"b\"/>\n"
                    " <item id=\"3\" name=\"a\"/>\n <item id=\"4\" name=\"c\"/>\n")
        << false << QStringList{"1 a", "2 b"} << QStringList{"a=1", "b=2"};
    // An empty name is an error and stops the load, while a missing name attribute only skips the
    // item.
    QTest::newRow("empty name stops the load")
        << document(" <item id=\"1\" name=\"a\"/>\n <item id=\"2\" name=\"\"/>\n <item id=\"3\" name=\"c\"/>\n")
        << false << QStringList{"1 a"} << QStringList{"a=1"};
    // Only the ids collide, so this is no error. The slot holds "b" without the permanent flag of
    // "a", and the name "a" now leads to the item called "b".
    QTest::newRow("duplicate id: second item takes the slot, both names map to it")
        << document(" <item id=\"4\" name=\"a\" permanent=\"true\"/>\n <item id=\"4\" name=\"b\"/>\n") << true
        << QStringList{"4 b"} << QStringList{"a=4", "b=4"};
}

void tst_Configuration::load()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, ok);

    Configuration config;
    QSignalSpy changed(&config, &Configuration::changed);
    QCOMPARE(config.load(text), ok);
    // QTEST compares with the named column of the current row, so the content is checked after a
    // failed load as well.
    QTEST(describeItems(config), "items");
    QTEST(describeNames(config), "names");
    // A failed load emits nothing, even when it has left some items in place.
    QCOMPARE(changed.count(), ok ? 1 : 0);
}

void tst_Configuration::loadReplacesContentAndKeepsIdCounter()
{
    Configuration config;
    // Uses up the ids 0, 1 and 2.
    for (int i = 0; i < 3; ++i)
        QVERIFY(config.addItem(config.nextId(), QString("t%1").arg(i), false, false, false, QString()));

    QVERIFY(config.load(document(" <item id=\"9\" name=\"x\"/>\n")));
    QCOMPARE(describeItems(config), QStringList{"9 x"});
    QCOMPARE(describeNames(config), QStringList{"x=9"});
    // The counter goes on at 3. It is neither reset by the load nor moved past the loaded id 9, so
    // it takes no account of the ids a text brings in.
    QCOMPARE(config.nextId(), 3u);

    // The wrong root makes the load fail, and the previous content is gone all the same.
    QVERIFY(!config.load("<Configuration/>"));
    QVERIFY(config.isEmpty());
    QVERIFY(config.names().isEmpty());
}

void tst_Configuration::saveEmptyConfiguration()
{
    const Configuration config;
    const QByteArray text = config.save();
    // Without items the root is one self-closing tag of 16 characters, and the line feed makes 17.
    QCOMPARE(text, QByteArray("<configuration/>\n"));
    QCOMPARE(text.size(), 17);
}

void tst_Configuration::saveOneItemLineByLine()
{
    Configuration config;
    QVERIFY(config.addItem(0, "a", false, false, false, QString()));
    const QByteArray text = config.save();

    QVERIFY(text.endsWith('\n'));
    // The final line feed is cut off first; otherwise split() would return an empty fourth piece.
    const QList<QByteArray> lines = text.left(text.size() - 1).split('\n');
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(0), QByteArray("<configuration>"));
    // Only the start and the end of the line are checked, so the attributes may stand in any
    // order.
    QVERIFY2(lines.at(1).startsWith(" <item ") && lines.at(1).endsWith("/>"), lines.at(1));
    QCOMPARE(lines.at(2), QByteArray("</configuration>"));
    // Flags that are off and an empty key are left out, so a plain item has just two attributes.
    QCOMPARE(savedItems(text), (QList<Attributes>{{{"id", "0"}, {"name", "a"}}}));
}

void tst_Configuration::save_data()
{
    QTest::addColumn<QList<NewItem>>("newItems");
    QTest::addColumn<QList<Attributes>>("expected");

    QTest::newRow("plain") << QList<NewItem>{{5, "odometry", false, false, false, {}}}
                           << QList<Attributes>{{{"id", "5"}, {"name", "odometry"}}};
    // This row and the next two switch on one flag each, so that swapped attributes would show.
    QTest::newRow("server-only") << QList<NewItem>{{1, "a", true, false, false, {}}}
                                 << QList<Attributes>{{{"id", "1"}, {"name", "a"}, {"serveronly", "true"}}};
    QTest::newRow("permanent") << QList<NewItem>{{1, "a", false, true, false, {}}}
                               << QList<Attributes>{{{"id", "1"}, {"name", "a"}, {"permanent", "true"}}};
    QTest::newRow("enqueued") << QList<NewItem>{{1, "a", false, false, true, {}}}
                              << QList<Attributes>{{{"id", "1"}, {"name", "a"}, {"enqueued", "true"}}};
    QTest::newRow("shared-memory key")
        << QList<NewItem>{{1, "a", false, false, false, "TIV_RPC_42_0_a_0"}}
        << QList<Attributes>{{{"id", "1"}, {"name", "a"}, {"sharedMemKey", "TIV_RPC_42_0_a_0"}}};
    QTest::newRow("everything") << QList<NewItem>{{2, "b", true, true, true, "k"}}
                                << QList<Attributes>{{{"id", "2"},
                                                      {"name", "b"},
                                                      {"serveronly", "true"},
                                                      {"permanent", "true"},
                                                      {"enqueued", "true"},
                                                      {"sharedMemKey", "k"}}};
    // The items are added in descending order of id and saved in ascending order. With the flags
    // 0x40000000 and 0x80000000, channel 1 gives 1073741825 for the local twin and 2147483649 for
    // the info twin, so the twins sort after the topics. The same name "t" is accepted three times
    // because the suffixes make the stored names differ.
    QTest::newRow("topics, then local twins, then info twins")
        << QList<NewItem>{{InfoChannelFlag | 1, "t", true, true, false, {}},
                           {LocalChannelFlag | 1, "t", false, false, false, {}},
                           {1, "t", false, false, false, "key"},
                           {0, "s", false, false, false, {}}}
        << QList<Attributes>{{{"id", "0"}, {"name", "s"}},
                             {{"id", "1"}, {"name", "t"}, {"sharedMemKey", "key"}},
                             {{"id", "1073741825"}, {"name", "t__local"}},
                             {{"id", "2147483649"}, {"name", "t__info"}, {"serveronly", "true"}, {"permanent", "true"}}};
    // The expected name is the unescaped one: the parser undoes the escaping, so the row shows
    // that no character is lost.
    QTest::newRow("escaped name") << QList<NewItem>{{3, "a&b<c>\"d'e", false, false, false, {}}}
                                  << QList<Attributes>{{{"id", "3"}, {"name", "a&b<c>\"d'e"}}};
}

void tst_Configuration::save()
{
    QFETCH(QList<NewItem>, newItems);
    QFETCH(QList<Attributes>, expected);

    Configuration config;
    for (const NewItem &added : newItems)
        QVERIFY(config.addItem(added.id, added.name, added.serverOnly, added.permanent, added.enqueued, added.key));
    const QByteArray text = config.save();

    QCOMPARE(savedItems(text), expected);
    // One line per item between the start and end tags, every line ended by a line feed.
    const QList<QByteArray> lines = text.split('\n');
    // Besides the items there are the start tag, the end tag and the empty piece after the last
    // line feed. For four items that makes seven pieces.
    QCOMPARE(lines.size(), expected.size() + 3);
    QVERIFY(lines.last().isEmpty());
    for (int i = 1; i <= expected.size(); ++i)
        QVERIFY2(lines.at(i).startsWith(" <item ") && lines.at(i).endsWith("/>"), lines.at(i));
}

void tst_Configuration::loadManyItems()
{
    const int count = 100000;
    Configuration config;
    QSignalSpy changed(&config, &Configuration::changed);
    QVERIFY(config.load(tivtest::manyItemsConfiguration(count)));
    // One notification for the whole load, not one for each item.
    QCOMPARE(changed.count(), 1);

    const QList<unsigned int> ids = config.ids();
    QCOMPARE(ids.size(), count);
    QCOMPARE(ids.first(), 0u);
    QCOMPARE(ids.last(), unsigned(count - 1));
    QCOMPARE(config.names().size(), count);
    // A sample from both ends and the middle. Ids divisible by three are permanent: 0, 3 and 99999
    // are, while 1, 2 and 49999 are not.
    for (int i : {0, 1, 2, 3, 49999, count - 1}) {
        const Item item = config.item(QStringLiteral("t%1").arg(i));
        QCOMPARE(item.id(), unsigned(i));
        QCOMPARE(item.isPermanent(), i % 3 == 0);
        QVERIFY(!item.isServerOnly());
        QVERIFY(!item.isEnqueued());
    }
}

void tst_Configuration::saveLoadRoundTrip()
{
    Configuration original;
    original.beginBatchJob();
    QVERIFY(original.addItem(0, "odometry", false, true, false, QString()));
    // The flag alone is the twin of channel 0. The name is given without its suffix, which
    // addItem() appends.
    QVERIFY(original.addItem(InfoChannelFlag, "odometry", true, true, false, QString()));
    QVERIFY(original.addItem(1, "image0", false, false, true, "TIV_RPC_7_1_image0_0"));
    QVERIFY(original.addItem(LocalChannelFlag | 1, "image0", false, false, false, QString()));
    original.endBatchJob();
    // Subscribers and values belong to the running server. They are set here so that the checks at
    // the end can show that the text does not carry them.
    original.addRegisteredClient(0u, ClientInfo(QHostAddress::LocalHost, 4000));
    QVERIFY(original.setData(0u, "value", ClientInfo(QHostAddress::LocalHost, 4000)));

    Configuration copy;
    QVERIFY(copy.load(original.save()));
    QCOMPARE(describeItems(copy), describeItems(original));
    QCOMPARE(describeNames(copy), describeNames(original));
    // Neither the subscriber nor the stored value of channel 0 has come through, although its
    // permanent flag has.
    QVERIFY(copy.registeredClients("odometry").isEmpty());
    QVERIFY(!copy.isInitialized(0u));
}

void tst_Configuration::nextIdCountsFromZero()
{
    Configuration config;
    QCOMPARE(config.nextId(), 0u);
    QCOMPARE(config.nextId(), 1u);
    QCOMPARE(config.nextId(), 2u);
}

void tst_Configuration::nextIdWrapsAfterLastTopicId()
{
    Configuration config;
    QCOMPARE(config.nextId(), 0u);
    QCOMPARE(config.nextId(), 1u);
    // The highest id given out. It lies below 0x40000000, so a topic's id never carries the bit of
    // a local or an info twin.
    const unsigned int last = 0x3FFFFFFEu;
    // From here the counter gives 0x3FFFFFFD, then 0x3FFFFFFE, and then starts again at 0. It does
    // so without regard to the ids in use, as the configuration is empty here.
    ConfigurationTestAccess::setIdCounter(config, last - 1);
    QCOMPARE(config.nextId(), last - 1);
    QCOMPARE(config.nextId(), last);
    QCOMPARE(config.nextId(), 0u);
    QCOMPARE(config.nextId(), 1u);
}

// registeredName is the name under which the item can be found afterwards, with the suffix that
// the id's flag bits call for.
void tst_Configuration::addItemNames_data()
{
    QTest::addColumn<uint>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("registeredName");

    QTest::newRow("plain") << 5u << "odometry" << true << "odometry";
    QTest::newRow("info twin") << (5u | InfoChannelFlag) << "odometry" << true << "odometry__info";
    QTest::newRow("local twin") << (5u | LocalChannelFlag) << "odometry" << true << "odometry__local";
    // With both flags set, a single suffix is added, not two.
    QTest::newRow("both bits: local wins") << (5u | LocalChannelFlag | InfoChannelFlag) << "odometry" << true
                                           << "odometry__local";
    QTest::newRow("empty name refused") << 5u << "" << false << "";
    // The name is tested after the suffix has been added, so an empty one passes for a twin.
    QTest::newRow("empty name of a twin is its suffix") << (5u | InfoChannelFlag) << "" << true << "__info";
}

void tst_Configuration::addItemNames()
{
    QFETCH(uint, id);
    QFETCH(QString, name);
    QFETCH(bool, ok);
    QFETCH(QString, registeredName);

    Configuration config;
    QSignalSpy changed(&config, &Configuration::changed);
    // Server-only and enqueued are on and permanent is off, so an exchange with the middle flag
    // would be noticed below.
    QCOMPARE(config.addItem(id, name, true, false, true, "key"), ok);
    QCOMPARE(changed.count(), ok ? 1 : 0);
    // A refused item leaves nothing to look up, so the remaining checks do not apply.
    if (!ok) {
        QVERIFY(config.isEmpty());
        return;
    }
    QCOMPARE(config.names(), QStringList{registeredName});
    QCOMPARE(config.id(registeredName), id);
    const Item item = config.item(id);
    QVERIFY(item.isValid());
    QCOMPARE(item.name(), registeredName);
    QVERIFY(item.isServerOnly());
    QVERIFY(!item.isPermanent());
    QVERIFY(item.isEnqueued());
    QCOMPARE(item.sharedMemKey(), QString("key"));
}

// A name can be registered once only, and a refusal must not replace the existing item or emit a
// signal.
void tst_Configuration::addItemRefusesTakenName()
{
    Configuration config;
    QVERIFY(config.addItem(5, "odometry", false, false, false, QString()));
    QSignalSpy changed(&config, &Configuration::changed);
    QVERIFY(!config.addItem(6, "odometry", false, false, false, QString()));
    // The name is refused even with the id it already belongs to, so addItem() cannot serve to
    // update an item.
    QVERIFY(!config.addItem(5, "odometry", false, false, false, QString()));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(config.ids(), QList<unsigned int>{5});
}

void tst_Configuration::addItemUnderPresentIdReplacesItem()
{
    Configuration config;
    const ClientInfo client(QHostAddress::LocalHost, 4000);
    QVERIFY(config.addItem(5, "a", false, true, false, "oldkey"));
    // Gives the old item a subscriber and a value, so that the test can see whether the new item
    // inherits them.
    config.addRegisteredClient(5u, client);
    QVERIFY(config.setData(5u, "value", client));

    QVERIFY(config.addItem(5, "b", false, false, false, QString()));
    QCOMPARE(describeItems(config), QStringList{"5 b"});
    // The names table keeps the old name, which now leads to the new item. Code that removes or
    // lists names has to expect two entries for one id.
    QCOMPARE(describeNames(config), (QStringList{"a=5", "b=5"}));
    // The new item starts afresh: neither the value nor the subscriber of the old one is carried
    // over.
    QVERIFY(!config.isInitialized(5u));
    QVERIFY(!config.isClientRegistered(5u, client));
}

void tst_Configuration::removeItem()
{
    Configuration config;
    QVERIFY(config.addItem(1, "t", false, false, false, QString()));
    QVERIFY(config.addItem(1 | InfoChannelFlag, "t", true, true, false, QString()));
    QSignalSpy changed(&config, &Configuration::changed);

    QVERIFY(!config.removeItem("unknown"));
    QCOMPARE(changed.count(), 0);
    // Removes the item of that exact name. The twin "t__info" stays, so whoever removes a topic
    // has to remove its twins separately.
    QVERIFY(config.removeItem("t"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(describeItems(config), QStringList{"2147483649 t__info serveronly permanent"});
    QCOMPARE(describeNames(config), QStringList{"t__info=2147483649"});
    QVERIFY(!config.contains("t"));
    // The item is gone from both tables, under its name and under its id.
    QVERIFY(!config.contains(1u));
}

void tst_Configuration::renameItem()
{
    Configuration config;
    QVERIFY(config.addItem(1, "a", false, false, false, QString()));
    QVERIFY(config.addItem(2, "b", false, false, false, QString()));
    QSignalSpy changed(&config, &Configuration::changed);

    // A rename to the same name succeeds but changes nothing, and so emits nothing.
    QVERIFY(config.renameItem("a", "a"));
    QVERIFY(!config.renameItem("unknown", "c"));
    // A name in use is refused, and the item keeps its old name.
    QVERIFY(!config.renameItem("a", "b"));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(describeNames(config), (QStringList{"a=1", "b=2"}));

    QVERIFY(config.renameItem("a", "c"));
    QCOMPARE(changed.count(), 1);
    // The id stays at 1. Only the names table changes its order, since "c" sorts after "b".
    QCOMPARE(describeItems(config), (QStringList{"1 c", "2 b"}));
    QCOMPARE(describeNames(config), (QStringList{"b=2", "c=1"}));
    QVERIFY(!config.contains("a"));
}

void tst_Configuration::unknownChannel()
{
    Configuration config;
    QVERIFY(config.addItem(1, "a", true, true, true, QString()));
    const ClientInfo client(QHostAddress::LocalHost, 4000);

    // The queries for an unknown channel answer with an empty or false result instead of an
    // exception; itemRef() is the exception to this.
    QVERIFY(!config.contains(7u));
    QVERIFY(!config.contains("b"));
    // 0 is also a valid channel, so this result does not prove that a name exists. contains()
    // tells the two cases apart.
    QCOMPARE(config.id("b"), 0u);
    QCOMPARE(config.name(7), QString());
    QVERIFY(!config.item(7u).isValid());
    QVERIFY(!config.item("b").isValid());
    QVERIFY(!config.isServerOnly("b"));
    QVERIFY(!config.isEnqueuedTopic(7u));
    QVERIFY(!config.isEnqueuedTopic("b"));
    // The false result tells the caller that there was no item to take the value.
    QVERIFY(!config.setData(7u, "v", client));
    QVERIFY(!config.setData("b", "v", client));
    QVERIFY(!config.isInitialized(7u));
    QVERIFY(!config.isInitialized("b"));
    QVERIFY(config.registeredClients("b").isEmpty());
    // A client cannot be registered in advance for a channel that does not exist yet, so the
    // returned set is empty.
    QVERIFY(config.addRegisteredClient(7u, client).isEmpty());
    QVERIFY(config.addRegisteredClient("b", client).isEmpty());
    QVERIFY(config.removeRegisteredClient(7u, client).isEmpty());
    QVERIFY(!config.isClientRegistered(7u, client));
    QVERIFY(!config.isClientRegistered("b", client));

    // The publisher of an unknown channel is the null address with port 0; its name stays.
    ClientInfo publisher(QHostAddress::LocalHost, 4000, "kept");
    QVERIFY(config.data(7u, &publisher).isEmpty());
    QCOMPARE(publisher.address, QHostAddress());
    QCOMPARE(publisher.port, 0);
    QCOMPARE(publisher.name, QString("kept"));
    // Set to another value so that the reset by the overload for names can be seen as well.
    publisher.port = 9;
    QVERIFY(config.data("b", &publisher).isEmpty());
    QCOMPARE(publisher.port, 0);
}

void tst_Configuration::itemRefThrowsNoSuchTopic()
{
    Configuration config;
    QVERIFY(config.addItem(3, "a", false, false, false, QString()));
    // Caught by hand because the test also examines the code and the detail. If nothing is thrown,
    // QFAIL ends the test.
    try {
        config.itemRef("odometry");
        QFAIL("no exception for an unknown name");
    } catch (const tiv::rpc::Exception &e) {
        QCOMPARE(e.errorCode(), tiv::rpc::NoSuchTopic);
        QCOMPARE(e.detail(), QString("odometry"));
    }
    try {
        config.itemRef(7u);
        QFAIL("no exception for an unknown id");
    } catch (const tiv::rpc::Exception &e) {
        QCOMPARE(e.errorCode(), tiv::rpc::NoSuchTopic);
        // The detail names what was looked up: the name as given, or the id in decimal.
        QCOMPARE(e.detail(), QString("7"));
    }
    try {
        config.itemRef(0x80000003u);
        QFAIL("no exception for an unknown twin id");
    } catch (const tiv::rpc::Exception &e) {
        // 0x80000003 is 2147483651 as an unsigned number; a signed conversion would give a
        // negative one.
        QCOMPARE(e.detail(), QString("2147483651"));
    }
}

void tst_Configuration::itemRefChangesInPlace()
{
    Configuration config;
    QVERIFY(config.addItem(3, "a", false, false, false, QString()));
    const ClientInfo client(QHostAddress::LocalHost, 4000);
    {
        // A reference from itemRef() points into the table, so the lock has to be held for as long
        // as it is used. Another thread could otherwise remove the item meanwhile.
        QMutexLocker locker(config.mutex());
        Item &item = config.itemRef("a");
        // Both overloads lead to the same object, not to copies.
        QCOMPARE(&config.itemRef(3u), &item);
        item.registeredClients() << client;
        item.setSharedMemKey("key");
        // The lock is recursive: a holder may call further operations.
        QVERIFY(config.isClientRegistered(3u, client));
    }
    // Read again after the lock is released, through functions that look the item up anew, to show
    // that the changes went into the table.
    QCOMPARE(config.registeredClients("a"), ClientInfoSet{client});
    QCOMPARE(config.item(3u).sharedMemKey(), QString("key"));
}

void tst_Configuration::namesAndIdsAreOrdered()
{
    Configuration config;
    QVERIFY(config.addItem(2 | InfoChannelFlag, "b", false, false, false, QString()));
    QVERIFY(config.addItem(7, "a", false, false, false, QString()));
    QVERIFY(config.addItem(2, "b", false, false, false, QString()));
    QVERIFY(config.addItem(9, "B", false, false, false, QString()));
    QVERIFY(config.addItem(2 | LocalChannelFlag, "b", false, false, false, QString()));
    // The order is numerical: the local twin is 0x40000002 and the info twin 0x80000002, both
    // above any plain id.
    QCOMPARE(config.ids(), (QList<unsigned int>{2, 7, 9, 2 | LocalChannelFlag, 2 | InfoChannelFlag}));
    // Names are ordered with capitals before small letters, and a name comes before its own
    // extensions.
    QCOMPARE(config.names(), (QStringList{"B", "a", "b", "b__info", "b__local"}));
    QCOMPARE(config.name(2 | LocalChannelFlag), QString("b__local"));
}

void tst_Configuration::setDataOnPermanentAndPlainItems()
{
    Configuration config;
    QVERIFY(config.addItem(1, "plain", false, false, false, QString()));
    QVERIFY(config.addItem(2, "kept", false, true, false, QString()));
    QSignalSpy changed(&config, &Configuration::changed);
    const ClientInfo publisher(QHostAddress("10.0.0.5"), 9280, "robot");

    // Both calls succeed, but only the permanent item keeps the bytes. For the plain item just the
    // publisher is remembered.
    QVERIFY(config.setData(1u, "first", publisher));
    QVERIFY(config.setData("kept", "second", publisher));
    QCOMPARE(changed.count(), 0);

    ClientInfo read;
    QVERIFY(config.data(1u, &read).isEmpty());
    QCOMPARE(read, publisher);
    // Checked on its own, because two ClientInfo objects with the same address and port count as
    // equal whatever their names.
    QCOMPARE(read.name, QString("robot"));
    QVERIFY(!config.isInitialized(1u));
    QVERIFY(!config.isInitialized("plain"));

    // Cleared, so that the second comparison cannot pass on what the first read left behind.
    read = ClientInfo();
    QCOMPARE(config.data("kept", &read), QByteArray("second"));
    QCOMPARE(read, publisher);
    QVERIFY(config.isInitialized(2u));

    // A new item has no publisher yet: null address, port -1.
    Item fresh(3, "fresh", false, true, false);
    // The port -1 differs from the 0 that an unknown channel reports, so the two cases can be told
    // apart.
    QCOMPARE(fresh.data(&read), QByteArray());
    QCOMPARE(read, ClientInfo(QHostAddress(), -1));
    QVERIFY(!fresh.isInitialized());
}

void tst_Configuration::registeredClients()
{
    Configuration config;
    QVERIFY(config.addItem(1, "a", false, false, false, QString()));
    QSignalSpy changed(&config, &Configuration::changed);
    const ClientInfo first(QHostAddress::LocalHost, 4000, "one");
    // Same address and port as the first client under another name. It counts as the same client,
    // so adding it leaves one entry.
    const ClientInfo sameAddressAndPort(QHostAddress::LocalHost, 4000, "other name");
    const ClientInfo second(QHostAddress::LocalHost, 4001);

    // Adding and removing both return the set as it is after the change, so a caller need not ask
    // for it separately.
    QCOMPARE(config.addRegisteredClient(1u, first), ClientInfoSet{first});
    QCOMPARE(config.addRegisteredClient("a", sameAddressAndPort), ClientInfoSet{first});
    QCOMPARE(config.addRegisteredClient("a", second), (ClientInfoSet{first, second}));
    QVERIFY(config.isClientRegistered("a", second));
    QCOMPARE(config.removeRegisteredClient(1u, first), ClientInfoSet{second});
    // Removing a client that is not there is no error and returns the unchanged set.
    QCOMPARE(config.removeRegisteredClient("a", first), ClientInfoSet{second});
    QVERIFY(!config.isClientRegistered(1u, first));
    config.clearRegisteredClients("a");
    QVERIFY(config.registeredClients("a").isEmpty());
    config.addRegisteredClient(1u, first);
    config.clearRegisteredClients(1u);
    QVERIFY(config.registeredClients("a").isEmpty());
    // Clearing an unknown channel has no effect.
    config.clearRegisteredClients(7u);
    // Subscriptions are not part of what changed() reports.
    QCOMPARE(changed.count(), 0);
}

void tst_Configuration::changedEmission_data()
{
    // The row names the operation in text, and changedEmission() picks the matching branch. A new
    // row needs a branch there as well, or nothing is carried out.
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("emissions");

    QTest::newRow("addItem") << "addItem" << 1;
    QTest::newRow("removeItem") << "removeItem" << 1;
    QTest::newRow("renameItem") << "renameItem" << 1;
    QTest::newRow("load") << "load" << 1;
    // endBatchJob() emits even though no batch was begun.
    QTest::newRow("endBatchJob") << "endBatchJob" << 1;
    QTest::newRow("beginBatchJob") << "beginBatchJob" << 0;
    QTest::newRow("nextId") << "nextId" << 0;
    QTest::newRow("setData") << "setData" << 0;
    // Stands for adding, removing and clearing together.
    QTest::newRow("subscribers") << "subscribers" << 0;
}

void tst_Configuration::changedEmission()
{
    QFETCH(QString, operation);
    Configuration config;
    // Added before the spy is created, so that its own signal is not counted. It gives the
    // operations an item to work on.
    QVERIFY(config.addItem(1, "a", false, true, false, QString()));
    QSignalSpy changed(&config, &Configuration::changed);
    const ClientInfo client(QHostAddress::LocalHost, 4000);

    if (operation == "addItem") {
        QVERIFY(config.addItem(2, "b", false, false, false, QString()));
    } else if (operation == "removeItem") {
        QVERIFY(config.removeItem("a"));
    } else if (operation == "renameItem") {
        QVERIFY(config.renameItem("a", "b"));
    } else if (operation == "load") {
        QVERIFY(config.load("<configuration/>"));
    } else if (operation == "endBatchJob") {
        config.endBatchJob();
    } else if (operation == "beginBatchJob") {
        config.beginBatchJob();
    } else if (operation == "nextId") {
        config.nextId();
    } else if (operation == "setData") {
        QVERIFY(config.setData(1u, "v", client));
    } else if (operation == "subscribers") {
        config.addRegisteredClient(1u, client);
        config.removeRegisteredClient(1u, client);
        config.clearRegisteredClients(1u);
    }
    // The cast matches the int column, since QTEST needs the same type on both sides and count()
    // may return a wider one.
    QTEST(int(changed.count()), "emissions");
}

void tst_Configuration::batchSuppressesChangedUntilEnd()
{
    Configuration config;
    QSignalSpy changed(&config, &Configuration::changed);
    config.beginBatchJob();
    // Four changes follow that would each emit outside a batch. The last one leaves only the twin
    // in place.
    QVERIFY(config.addItem(1, "a", false, false, false, QString()));
    QVERIFY(config.addItem(1 | InfoChannelFlag, "a", true, true, false, QString()));
    QVERIFY(config.renameItem("a", "b"));
    QVERIFY(config.removeItem("b"));
    QCOMPARE(changed.count(), 0);

    // A load always reports, batch or not.
    QVERIFY(config.load("<configuration/>"));
    QCOMPARE(changed.count(), 1);

    config.endBatchJob();
    // The end of the batch reports once, however many changes it held back: one signal from the
    // load plus this one makes two.
    QCOMPARE(changed.count(), 2);
    QVERIFY(config.addItem(2, "c", false, false, false, QString()));
    // After the batch, each change is reported by itself again.
    QCOMPARE(changed.count(), 3);
}

void tst_Configuration::copyKeepsBatchAssignmentDoesNot()
{
    Configuration inBatch;
    inBatch.beginBatchJob();

    // The copy constructor takes the open batch over, so the copy stays silent until its own
    // endBatchJob().
    Configuration copy(inBatch);
    QSignalSpy copyChanged(&copy, &Configuration::changed);
    QVERIFY(copy.addItem(1, "a", false, false, false, QString()));
    QCOMPARE(copyChanged.count(), 0);
    copy.endBatchJob();
    QCOMPARE(copyChanged.count(), 1);

    Configuration assigned;
    QSignalSpy assignedChanged(&assigned, &Configuration::changed);
    // Assignment emits on the target and does not bring the source's batch along, which is why the
    // next addItem() emits too.
    assigned = inBatch;
    QCOMPARE(assignedChanged.count(), 1);
    QVERIFY(assigned.addItem(1, "a", false, false, false, QString()));
    QCOMPARE(assignedChanged.count(), 2);

    // Assignment keeps the target's own batch.
    Configuration target;
    target.beginBatchJob();
    QSignalSpy targetChanged(&target, &Configuration::changed);
    target = Configuration();
    QVERIFY(target.addItem(1, "a", false, false, false, QString()));
    // The one signal is from the assignment, which reports even during a batch. The addItem()
    // after it stays silent, as the target is still in its own.
    QCOMPARE(targetChanged.count(), 1);
}

void tst_Configuration::assignmentCopiesContentAndEmits()
{
    Configuration source;
    // Takes the ids 0 and 1 from the counter, which then stands at 2. The copies have to continue
    // from there.
    QVERIFY(source.addItem(source.nextId(), "a", false, true, false, "key"));
    QVERIFY(source.addItem(source.nextId(), "b", true, false, true, QString()));
    const ClientInfo client(QHostAddress::LocalHost, 4000);
    source.addRegisteredClient("a", client);
    QVERIFY(source.setData("a", "value", client));
    QSignalSpy sourceChanged(&source, &Configuration::changed);

    Configuration copy(source);
    QCOMPARE(sourceChanged.count(), 0);
    QCOMPARE(describeItems(copy), describeItems(source));
    QCOMPARE(copy.nextId(), 2u);

    Configuration assigned;
    // Old content that must be gone after the assignment, not merged with the new.
    QVERIFY(assigned.addItem(9, "old", false, false, false, QString()));
    QSignalSpy assignedChanged(&assigned, &Configuration::changed);
    assigned = source;
    QCOMPARE(assignedChanged.count(), 1);
    QCOMPARE(describeItems(assigned), describeItems(source));
    QCOMPARE(describeNames(assigned), describeNames(source));
    QCOMPARE(assigned.registeredClients("a"), ClientInfoSet{client});
    // Unlike a saved text, an assignment also carries the subscribers and the stored value. The
    // publisher is not wanted here, so the pointer is null.
    QCOMPARE(assigned.data("a", nullptr), QByteArray("value"));
    QCOMPARE(assigned.nextId(), 2u);

    // Assigning an object to itself must not empty it or wait forever for its own lock.
    assigned = assigned;
    QCOMPARE(describeItems(assigned), describeItems(source));
}

void tst_Configuration::changedIsEmittedWithoutLock()
{
    Configuration config;
    QList<bool> lockFreeAtEmission;
    connect(&config, &Configuration::changed, this, [&] {
        std::atomic<bool> locked{false};
        // The attempt has to come from another thread. The mutex is recursive, so the emitting
        // thread would get the lock even while it holds it.
        std::thread other([&] {
            locked = config.mutex()->tryLock();
            if (locked)
                config.mutex()->unlock();
        });
        // The result is read only after the other thread has ended; the reference it captured is a
        // local of this lambda.
        other.join();
        lockFreeAtEmission << locked;
    });

    QVERIFY(config.addItem(1, "a", false, false, false, QString()));
    QVERIFY(config.renameItem("a", "b"));
    QVERIFY(config.removeItem("b"));
    QVERIFY(config.load("<configuration/>"));
    config = Configuration();
    // One entry for each of the five operations above. A false would mean that a slot in another
    // thread that waits for the lock could block.
    QCOMPARE(lockFreeAtEmission, (QList<bool>{true, true, true, true, true}));
}

void tst_Configuration::travelsAsMetaType()
{
    Configuration config;
    QVERIFY(config.addItem(4, "a", false, true, false, QString()));
    // The variant holds a copy, so a configuration can travel by value, as in a queued signal.
    // What comes out again has the same items.
    const QVariant value = QVariant::fromValue(config);
    QVERIFY(value.canConvert<Configuration>());
    QCOMPARE(describeItems(value.value<Configuration>()), QStringList{"4 a permanent"});
}

QTEST_GUILESS_MAIN(tst_Configuration)
#include "tst_configuration.moc"
