#pragma once

#include "FreedMemory.h"
#include "LayoutEntry.h"
#include "MyPlant4.h"
#include "PeerJson.h"

#include <QByteArray>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QList>
#include <QMap>
#include <QStringList>
#include <QVariant>

#include <utility>

/// How a kind of layout entry shows by name: its container's class name and the document's name in the debug
/// lines, and the first word of the accept command.
struct LayoutNames
{
    const char* className;
    const char* documentName;
    const char* commandName;
};

/// The types that a kind of layout entry gives LayoutObjectSet; the kind derives from it.
template <typename ContainerType, typename ObjectType, typename EntryType>
struct LayoutKind
{
    using Container = ContainerType;
    using Object = ObjectType;
    using Entry = EntryType;
};

/// The objects of one kind of hall-layout entry by id, kept in step with the fleet server: its documents are
/// merged into the live objects, accept sends the edited set back as one command, reject applies the last document
/// again. The set owns its objects.
///
/// `Kind` says what is particular to the entries, for the set to call:
/// - through LayoutKind the types `Container` (the QObject that shows the set and owns it; the set raises its
///   `countChanged(int)`), `Object` (with `id()` and `pose()`) and `Entry` (a `LayoutEntry` with the object's
///   other fields, as a document gives them);
/// - `static constexpr LayoutNames names`;
/// - `static void read(const QJsonObject& element, Entry& entry)`: the fields beyond id and pose;
/// - `static bool matches(const Object& object, const Entry& entry)`: whether the object holds those fields;
/// - `static void update(Object& object, const Entry& entry)` and `static Object* create(const Entry& entry)`;
/// - `static void addFromDocument(Container&, Object*)`: files a document's new object as the container adds one;
/// - `static QString commandLine(const Object& object)`: the object's part of the accept command;
/// - `static void inserted(Container&, Object*)` and `static void removed(Container&, int id)`: after an object was
///   filed under its id or taken out.
template <typename Kind>
class LayoutObjectSet
{
public:
    using Container = typename Kind::Container;
    using Object = typename Kind::Object;
    using Entry = typename Kind::Entry;

    explicit LayoutObjectSet(Container& container)
        : m_container(container)
    {
    }
    ~LayoutObjectSet() { deleteAll(); }
    LayoutObjectSet(const LayoutObjectSet&) = delete;
    LayoutObjectSet& operator=(const LayoutObjectSet&) = delete;

    int count() const { return m_objects.size(); }
    const QMap<int, Object*>& objects() const { return m_objects; }
    Object* find(int id) const { return m_objects.value(id, nullptr); }

    /// One variant holding an `Object*` per object, ascending id.
    QVariantList variants() const
    {
        QVariantList list;
        for (Object* object : m_objects)
            list << QVariant::fromValue(object);
        return list;
    }

    /// The smallest id from 1 upwards that no object uses.
    int findFirstFreeId() const
    {
        int id = 1;
        while (m_objects.contains(id))
            ++id;
        return id;
    }

    /// Files the object under its id, which no object uses yet.
    void add(Object* object)
    {
        m_objects.insert(object->id(), object);
        Kind::inserted(m_container, object);
        notifyCount();
    }

    /// Destroys the object of this id, if there is one; the container hears of the id either way.
    void remove(int id)
    {
        delete m_objects.take(id);
        Kind::removed(m_container, id);
        notifyCount();
    }

    /// Destroys every object without a notice; the map reads empty while they go.
    void deleteAll() { qDeleteAll(std::exchange(m_objects, {})); }

    /// Applies one document of the fleet server, unless it is the last one again or the objects already hold it.
    void load(const QByteArray& data)
    {
        if (!m_reapplyDocument && data == m_document) {
            qDebug("%s::load - Received identical %s data - current data size: %d   new data size: %d",
                   Kind::names.className, Kind::names.documentName, m_document.size(), data.size());
            return;
        }
        m_reapplyDocument = false;
        m_document = data;

        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(data, &error);
        if (error.error != QJsonParseError::NoError) {
            qDebug() << error.errorString();
            return;
        }
        const QMap<int, Entry> parsed = entries(document);
        if (isEqual(parsed)) {
            qDebug("%s::load - poses are identical to current poses", Kind::names.className);
            return;
        }
        merge(parsed);
    }

    /// Whether the objects are exactly the entries: the same ids, and id by id the same fields.
    bool isEqual(const QMap<int, Entry>& other) const
    {
        if (other.size() != m_objects.size())
            return false;
        auto theirs = other.cbegin();
        for (auto mine = m_objects.cbegin(); mine != m_objects.cend(); ++mine, ++theirs) {
            if (mine.key() != theirs.key() || !theirs->isAt(*mine.value()->pose())
                || !Kind::matches(*mine.value(), *theirs))
                return false;
        }
        return true;
    }

    /// Applies the last document again, even though its bytes are known.
    void reject()
    {
        m_reapplyDocument = true;
        load(QByteArray(m_document));
    }

    /// Sends the objects as they are to the fleet server; they and the remembered document stay.
    void accept() const
    {
        const QByteArray command = replaceCommand().toLatin1();
        if (!MyPlant4::_impl) {
            qDebug("%s::acceptChanges no fleet link, nothing sent", Kind::names.className);
            return;
        }
        MyPlant4::_impl->sendMessage(command.constData());
    }

private:
    static QMap<int, Entry> entries(const QJsonDocument& document)
    {
        // Plain values, not objects: a document of thousands of entries that mostly stay would otherwise make and
        // delete as many objects each time it arrives.
        const QByteArray what = QByteArray(Kind::names.className) + "::load";
        QMap<int, Entry> parsed;
        for (const QJsonObject& element :
             PeerJson::records(document.object(), QStringLiteral("DATA"), what.constData())) {
            Entry entry;
            entry.readIdAndPose(element);
            Kind::read(element, entry);
            parsed.insert(entry.id, entry);
        }
        return parsed;
    }

    /// Keeps the objects of the ids that stay, updated; makes those of new ids; removes those of ids gone.
    void merge(const QMap<int, Entry>& entries)
    {
        const int countBefore = count();
        m_merging = true;
        QList<int> removedIds;
        for (Object* object : qAsConst(m_objects)) {
            const auto entry = entries.constFind(object->id());
            if (entry != entries.cend())
                Kind::update(*object, *entry);
            else
                removedIds << object->id();
        }
        for (const Entry& entry : entries) {
            if (!m_objects.contains(entry.id))
                Kind::addFromDocument(m_container, Kind::create(entry));
        }
        for (int id : qAsConst(removedIds))
            remove(id);
        if (!removedIds.isEmpty())
            FreedMemory::returnSoon();
        m_merging = false;
        if (!removedIds.isEmpty() || count() != countBefore)
            emit m_container.countChanged(count());
    }

    QString replaceCommand() const
    {
        QStringList lines{QLatin1String(Kind::names.commandName)};
        for (const Object* object : m_objects)
            lines << Kind::commandLine(*object);
        qDebug() << lines;
        return lines.join(QLatin1Char(' '));
    }

    void notifyCount()
    {
        if (!m_merging)
            emit m_container.countChanged(count());
    }

    Container& m_container;
    QMap<int, Object*> m_objects;
    QByteArray m_document;
    // While a document is merged its additions and removals raise one count change at the end, not one each: the
    // map walks the whole container on every count change.
    bool m_merging = false;
    // Set by a reject so that the next load applies the remembered document even though its bytes are known.
    bool m_reapplyDocument = false;
};
