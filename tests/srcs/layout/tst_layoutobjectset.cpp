/*
 * Exercises LayoutObjectSet with a minimal kind of object whose add, insert and remove hooks log
 * to a list, so that a test can compare the exact order of events. Test rows name ids, document()
 * turns them into the JSON that the set loads, and entry() builds values to compare with. The set
 * calls into MarkerKind, which passes the news on to the Markers object that owns both the set and
 * the log. Every row builds its own Markers, so nothing carries over between rows.
 */
#include "LayoutEntry.h"
#include "LayoutObjectSet.h"
#include "Pose.h"

#include <QtTest>

#include <cmath>

namespace {

// Needed before MarkerKind, which names the container as a template argument and in its hooks,
// while the container itself holds a set of MarkerKind by value.
class Markers;

/// The smallest kind of layout entry: a pose and a colour.
class Marker
{
public:
    explicit Marker(int id)
        : m_id(id)
    {
    }
    int id() const { return m_id; }
    Pose* pose() { return &m_pose; }
    const Pose* pose() const { return &m_pose; }
    int colour = 0;

private:
    // Fixed at construction: update() may change the pose and the colour of a marker but not its
    // identity.
    const int m_id;
    Pose m_pose;
};

struct MarkerEntry : LayoutEntry
{
    int colour = 0;
};

struct MarkerKind : LayoutKind<Markers, Marker, MarkerEntry>
{
    static constexpr LayoutNames names{"Markers", "markers", "ReplaceMarkers"};

    static void read(const QJsonObject& element, MarkerEntry& entry)
    {
        entry.colour = PeerJson::integer(element, QStringLiteral("colour"));
    }
    // Compares only the field that this kind adds. The pose is left to the set, as the tolerance
    // rows of documentEqualsTheObjects show.
    static bool matches(const Marker& marker, const MarkerEntry& entry) { return marker.colour == entry.colour; }
    static void update(Marker& marker, const MarkerEntry& entry)
    {
        marker.pose()->setPose(entry.x, entry.y, entry.phi);
        marker.colour = entry.colour;
    }
    // Goes through update(), so a new marker and a merged one take their fields from an entry in
    // the same way.
    static Marker* create(const MarkerEntry& entry)
    {
        auto* marker = new Marker(entry.id);
        update(*marker, entry);
        return marker;
    }
    static QString commandLine(const Marker& marker) { return QString::number(marker.id()); }
    // These three are defined below Markers because their bodies use its members, which need the
    // complete type.
    static void addFromDocument(Markers& markers, Marker* marker);
    static void inserted(Markers& markers, Marker* marker);
    static void removed(Markers& markers, int id);
};

/// A container of markers that writes down what the set tells it.
class Markers : public QObject
{
    Q_OBJECT
public:
    // Gets a reference to its container, which the hooks of MarkerKind receive as their first
    // argument.
    LayoutObjectSet<MarkerKind> set{*this};
    QStringList notices;

signals:
    // Raised on behalf of the set. mergeNotices turns it into a "count" line to pin its place
    // after the other notices.
    void countChanged(int count);
};

void MarkerKind::addFromDocument(Markers& markers, Marker* marker)
{
    // Logged before add(), whose own "inserted" notice therefore comes second: "new 7", then
    // "inserted 7".
    markers.notices << QStringLiteral("new %1").arg(marker->id());
    markers.set.add(marker);
}

void MarkerKind::inserted(Markers& markers, Marker* marker)
{
    markers.notices << QStringLiteral("inserted %1").arg(marker->id());
}

void MarkerKind::removed(Markers& markers, int id)
{
    markers.notices << QStringLiteral("removed %1").arg(id);
}

// Builds a document in which the objects differ by id alone; x, y, phi and colour are 1, 2, 3 and
// 4 throughout.
QByteArray document(const QList<int>& ids)
{
    QByteArray data = R"({"DATA":[)";
    for (int id : ids)
        data += R"({"id":)" + QByteArray::number(id) + R"(,"x":1,"y":2,"phi":3,"colour":4},)";
    // Every object ends in a comma, so the last one must go. With no ids the chop would eat the
    // opening bracket instead.
    if (!ids.isEmpty())
        data.chop(1);
    return data + "]}";
}

// The fixed y and phi and the default colour repeat the values in document(), so entry(id, 1)
// equals the object loaded for that id.
MarkerEntry entry(int id, double x, int colour = 4)
{
    MarkerEntry entry;
    entry.id = id;
    entry.x = x;
    entry.y = 2;
    entry.phi = 3;
    entry.colour = colour;
    return entry;
}

} // namespace

// Lets QFETCH and addColumn carry the entries in a QList. It specialises a Qt template, so it has
// to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(MarkerEntry)

// What any kind of layout entry gets from the shared set: free ids, the equality of a document with the objects,
// and the notices and count changes of a merge.
class TestLayoutObjectSet : public QObject
{
    Q_OBJECT

private slots:
    void firstFreeId_data();
    void firstFreeId();
    void documentEqualsTheObjects_data();
    void documentEqualsTheObjects();
    void mergeNotices_data();
    void mergeNotices();
};

// The answer is the lowest unused id from 1 upwards: {1, 2, 4} gives 3, and {3, 1, 2} gives 4
// whatever the order.
void TestLayoutObjectSet::firstFreeId_data()
{
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<int>("free");
    QTest::newRow("none") << QList<int>{} << 1;
    QTest::newRow("gap") << QList<int>{1, 2, 4} << 3;
    QTest::newRow("one free below") << QList<int>{2, 3} << 1;
    QTest::newRow("dense") << QList<int>{3, 1, 2} << 4;
    QTest::newRow("zero and negatives do not count") << QList<int>{0, -1, -7} << 1;
    QTest::newRow("zero beside one") << QList<int>{0, 1} << 2;
}

void TestLayoutObjectSet::firstFreeId()
{
    QFETCH(QList<int>, ids);
    QFETCH(int, free);
    Markers markers;
    markers.set.load(document(ids));
    QCOMPARE(markers.set.findFirstFreeId(), free);
}

void TestLayoutObjectSet::documentEqualsTheObjects_data()
{
    // 2^-23, about 1.2e-7. The rows use half of it and twice it, so neither depends on how the
    // exact limit is treated.
    const double tolerance = std::ldexp(1.0, -23);
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<QList<MarkerEntry>>("entries");
    QTest::addColumn<bool>("equal");
    QTest::newRow("both empty") << QList<int>{} << QList<MarkerEntry>{} << true;
    QTest::newRow("same") << QList<int>{1, 5} << QList<MarkerEntry>{entry(1, 1), entry(5, 1)} << true;
    QTest::newRow("within the tolerance")
        << QList<int>{1} << QList<MarkerEntry>{entry(1, 1 + tolerance / 2)} << true;
    QTest::newRow("beyond the tolerance")
        << QList<int>{1} << QList<MarkerEntry>{entry(1, 1 + 2 * tolerance)} << false;
    QTest::newRow("other field") << QList<int>{1} << QList<MarkerEntry>{entry(1, 1, 5)} << false;
    // The counts agree here, so comparing sizes is not enough: id 6 has to be looked up and
    // missed.
    QTest::newRow("other id, same count") << QList<int>{1, 5} << QList<MarkerEntry>{entry(1, 1), entry(6, 1)}
                                          << false;
    QTest::newRow("one fewer") << QList<int>{1, 5} << QList<MarkerEntry>{entry(1, 1)} << false;
    QTest::newRow("one more") << QList<int>{} << QList<MarkerEntry>{entry(1, 1)} << false;
}

void TestLayoutObjectSet::documentEqualsTheObjects()
{
    QFETCH(QList<int>, ids);
    QFETCH(QList<MarkerEntry>, entries);
    QFETCH(bool, equal);
    Markers markers;
    markers.set.load(document(ids));
    // Keyed by id, so the order of the entries in a row has no influence.
    QMap<int, MarkerEntry> byId;
    for (const MarkerEntry& each : entries)
        byId.insert(each.id, each);
    QCOMPARE(markers.set.isEqual(byId), equal);
}

void TestLayoutObjectSet::mergeNotices_data()
{
    QTest::addColumn<QByteArray>("next");
    QTest::addColumn<QStringList>("notices");
    // Starting from 2, 3 and 5, additions come before removals, removals go by rising id, and the
    // count comes last.
    QTest::newRow("one new, one gone: the count is told though it stays")
        << document({2, 3, 7}) << QStringList{"new 7", "inserted 7", "removed 5", "count 3"};
    QTest::newRow("one new, two gone")
        << document({2, 7}) << QStringList{"new 7", "inserted 7", "removed 3", "removed 5", "count 2"};
    QTest::newRow("all gone") << document({}) << QStringList{"removed 2", "removed 3", "removed 5", "count 0"};
    // Changed fields of known ids update the objects in place, which is no reason for a notice.
    QTest::newRow("fields only")
        << QByteArray(R"({"DATA":[{"id":2,"colour":9},{"id":3},{"id":5}]})") << QStringList{};
    QTest::newRow("same bytes") << document({2, 3, 5}) << QStringList{};
    QTest::newRow("same objects in other bytes") << document({5, 3, 2}) << QStringList{};
    QTest::newRow("malformed") << QByteArray(R"({"DATA":[)") << QStringList{};
}

void TestLayoutObjectSet::mergeNotices()
{
    QFETCH(QByteArray, next);
    QFETCH(QStringList, notices);
    Markers markers;
    markers.set.load(document({2, 3, 5}));
    // Drops the notices of the first load, and the connection is made only now, so the log holds
    // the second load alone.
    markers.notices.clear();
    connect(&markers, &Markers::countChanged, this,
            [&markers](int count) { markers.notices << QStringLiteral("count %1").arg(count); });
    markers.set.load(next);
    QCOMPARE(markers.notices, notices);
}

QTEST_GUILESS_MAIN(TestLayoutObjectSet)
#include "tst_layoutobjectset.moc"
