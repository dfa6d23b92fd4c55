/*
 * Keeps the channel table in two maps, items by id and ids by name, and guards both with one
 * recursive mutex. Most lookups and item changes go through read() and change(), which lock, find
 * the item and run a small lambda on it, or return a fallback. New channels enter through
 * insertItem(), called by addItem() and, for XML text, by load() by way of readItems() and
 * takeItem(). Methods that signal close their lock scope before emitting, so a directly connected
 * slot does not run under a lock taken here.
 */
#include "tiv/rpc/tiv_rpc_configuration_Configuration.h"

#include "tiv/rpc/tiv_rpc_Exception.h"

#include <QDomDocument>
#include <QMutexLocker>
#include <QXmlStreamReader>

namespace tiv {
namespace rpc {
namespace configuration {

namespace {

// Ids of topics stay below both twin bits.
constexpr unsigned int idCount = 0x3FFFFFFFu;

// save() and the reading side share these spellings; changing one makes text written earlier, or
// by a peer with the old spelling, unreadable or silently incomplete.
const QString rootTag = QStringLiteral("configuration");
const QString itemTag = QStringLiteral("item");
const QString idAttribute = QStringLiteral("id");
const QString nameAttribute = QStringLiteral("name");
const QString serverOnlyAttribute = QStringLiteral("serveronly");
const QString sharedMemKeyAttribute = QStringLiteral("sharedMemKey");
const QString permanentAttribute = QStringLiteral("permanent");
const QString enqueuedAttribute = QStringLiteral("enqueued");
const QString trueText = QStringLiteral("true");

// The local bit is tested first, so an id with both bits gets "__local". Id 0x40000005 with name
// "a" gives "a__local"; id 5 leaves "a" as it is.
QString nameWithTwinSuffix(unsigned int id, const QString &name)
{
    if (id & LocalChannelFlag)
        return name + QLatin1String("__local");
    if (id & InfoChannelFlag)
        return name + QLatin1String("__info");
    return name;
}

bool flagAttribute(const QXmlStreamAttributes &attributes, const QString &attribute)
{
    // Missing reads as false; most flags are, so only present ones cost a string.
    const QStringRef value = attributes.value(attribute);
    // Spaces around the word and its case do not matter: " True " counts as set, while "1" or
    // "yes" reads as false.
    return !value.isEmpty() && value.trimmed().toString().toLower() == trueText;
}

// Overwrites the caller's publisher so that a reused ClientInfo does not still name the sender of
// an earlier lookup. A null publisher is allowed.
QByteArray unknownChannelData(ClientInfo *publisher)
{
    if (publisher) {
        publisher->address = QHostAddress();
        publisher->port = 0;
    }
    return QByteArray();
}

} // namespace

// Takes no lock, so callers hold the mutex. The pointer is good only while the entry stays in the
// map. The non-const search also detaches a map still shared with a copied Configuration, so a
// change made through the pointer does not reach the copy.
Item *Configuration::find(unsigned int id)
{
    const auto entry = m_items.find(id);
    return entry == m_items.end() ? nullptr : &entry.value();
}

// Two steps, name to id and id to item; the result is null if either step finds nothing.
Item *Configuration::find(const QString &name)
{
    const auto entry = m_names.constFind(name);
    return entry == m_names.cend() ? nullptr : find(entry.value());
}

const Item *Configuration::find(unsigned int id) const
{
    const auto entry = m_items.constFind(id);
    return entry == m_items.cend() ? nullptr : &entry.value();
}

const Item *Configuration::find(const QString &name) const
{
    const auto entry = m_names.constFind(name);
    return entry == m_names.cend() ? nullptr : find(entry.value());
}

// Result takes its type from the fallback, so the answer is a finished value before the lock is
// released, and no reference into the item gets out.
template <typename Key, typename Result, typename Read>
Result Configuration::read(const Key &key, Result fallback, Read readItem) const
{
    QMutexLocker locker(&m_mutex);
    const Item *item = find(key);
    return item ? Result(readItem(*item)) : fallback;
}

// The lambda runs inside this call and under the lock, which is why callers may capture their
// arguments by reference.
template <typename Key, typename Result, typename Change>
Result Configuration::change(const Key &key, Result fallback, Change changeItem)
{
    QMutexLocker locker(&m_mutex);
    Item *item = find(key);
    return item ? Result(changeItem(*item)) : fallback;
}

Configuration::Configuration(QObject *parent)
    : QObject(parent)
{
}

// QObject cannot be copied, so the base starts fresh: parent and signal connections do not carry
// over. Only the other side is locked, as nobody else can know this object yet.
Configuration::Configuration(const Configuration &other)
    : QObject()
{
    QMutexLocker locker(&other.m_mutex);
    m_items = other.m_items;
    m_names = other.m_names;
    m_idCounter = other.m_idCounter;
    m_batch = other.m_batch.load();
}

Configuration &Configuration::operator=(const Configuration &other)
{
    {
        // Assigning an object to itself locks the same mutex twice, which works only because the
        // mutex is recursive.
        QMutexLocker ownLocker(&m_mutex);
        QMutexLocker otherLocker(&other.m_mutex);
        m_items = other.m_items;
        m_names = other.m_names;
        m_idCounter = other.m_idCounter;
    }
    // Sent even during a batch, because the batch flag is not consulted here.
    emit changed();
    return *this;
}

Configuration::~Configuration() = default;

unsigned int Configuration::nextId()
{
    QMutexLocker locker(&m_mutex);
    const unsigned int id = m_idCounter;
    // After 0x3FFFFFFE the sum equals idCount and wraps to 0, so a generated id never has a twin
    // bit set.
    m_idCounter = (m_idCounter + 1) % idCount;
    return id;
}

void Configuration::beginBatchJob()
{
    // A flag, not a counter: with nested batches the first endBatchJob() ends them all.
    m_batch = true;
}

void Configuration::endBatchJob()
{
    // Cleared before the signal, so an addItem() made by a slot of changed() is announced again.
    m_batch = false;
    emit changed();
}

bool Configuration::addItem(unsigned int id, const QString &name, bool serverOnly, bool permanent, bool enqueued,
                            const QString &sharedMemKey)
{
    {
        QMutexLocker locker(&m_mutex);
        // The suffix is added before the name is checked, so "a" and its twin "a__local" can exist
        // side by side. A refusal returns before the signal.
        if (!insertItem(Item(id, nameWithTwinSuffix(id, name), serverOnly, permanent, enqueued), sharedMemKey))
            return false;
    }
    emitChangedUnlessBatch();
    return true;
}

bool Configuration::removeItem(const QString &name)
{
    {
        QMutexLocker locker(&m_mutex);
        const auto entry = m_names.find(name);
        if (entry == m_names.end())
            return false;
        // The id is read through the name entry, so the item must go first; erasing the entry
        // invalidates the iterator.
        m_items.remove(entry.value());
        m_names.erase(entry);
    }
    emitChangedUnlessBatch();
    return true;
}

bool Configuration::renameItem(const QString &oldName, const QString &newName)
{
    // Equal names succeed at once, without a signal and without checking that such a channel
    // exists.
    if (oldName == newName)
        return true;
    {
        QMutexLocker locker(&m_mutex);
        if (!m_names.contains(oldName) || m_names.contains(newName))
            return false;
        // Both names were checked above, so nothing has changed when the rename is refused. The id
        // stays the same, and the new name is stored as given, with no twin suffix added.
        const unsigned int id = m_names.take(oldName);
        m_names.insert(newName, id);
        if (Item *item = find(id))
            item->setName(newName);
    }
    emitChangedUnlessBatch();
    return true;
}

bool Configuration::isEmpty() const
{
    QMutexLocker locker(&m_mutex);
    return m_items.isEmpty();
}

bool Configuration::contains(unsigned int id) const
{
    return read(id, false, [](const Item &) { return true; });
}

bool Configuration::contains(const QString &name) const
{
    return read(name, false, [](const Item &) { return true; });
}

unsigned int Configuration::id(const QString &name) const
{
    QMutexLocker locker(&m_mutex);
    // Asks the name table alone and does not look at the item behind it.
    return m_names.value(name, 0);
}

QString Configuration::name(unsigned int id) const
{
    return read(id, QString(), [](const Item &item) { return item.name(); });
}

QList<unsigned int> Configuration::ids() const
{
    QMutexLocker locker(&m_mutex);
    return m_items.keys();
}

QStringList Configuration::names() const
{
    QMutexLocker locker(&m_mutex);
    return m_names.keys();
}

Item Configuration::item(unsigned int id) const
{
    return read(id, Item(), [](const Item &item) { return item; });
}

Item Configuration::item(const QString &name) const
{
    return read(name, Item(), [](const Item &item) { return item; });
}

// Since the mutex is recursive, a caller holding it for the reference can still use the locking
// methods. Removing the channel or calling load() leaves the reference dangling.
Item &Configuration::itemRef(unsigned int id)
{
    if (Item *item = find(id))
        return *item;
    throw Exception(NoSuchTopic, QString::number(id));
}

Item &Configuration::itemRef(const QString &name)
{
    if (Item *item = find(name))
        return *item;
    throw Exception(NoSuchTopic, name);
}

bool Configuration::isServerOnly(const QString &name) const
{
    return read(name, false, [](const Item &item) { return item.isServerOnly(); });
}

bool Configuration::isEnqueuedTopic(unsigned int id) const
{
    return read(id, false, [](const Item &item) { return item.isEnqueued(); });
}

bool Configuration::isEnqueuedTopic(const QString &name) const
{
    return read(name, false, [](const Item &item) { return item.isEnqueued(); });
}

// True means the channel exists, not that the value was kept: an item that is not permanent
// records only the publisher.
bool Configuration::setData(unsigned int id, const QByteArray &value, const ClientInfo &publisher)
{
    return change(id, false, [&](Item &item) {
        item.setData(value, publisher);
        return true;
    });
}

bool Configuration::setData(const QString &name, const QByteArray &value, const ClientInfo &publisher)
{
    return change(name, false, [&](Item &item) {
        item.setData(value, publisher);
        return true;
    });
}

// Does not use read(), because an unknown channel must also reset the publisher. Value and
// publisher are fetched under one lock, so they belong to the same state of the item.
QByteArray Configuration::data(unsigned int id, ClientInfo *publisher) const
{
    QMutexLocker locker(&m_mutex);
    if (const Item *item = find(id))
        return item->data(publisher);
    return unknownChannelData(publisher);
}

QByteArray Configuration::data(const QString &name, ClientInfo *publisher) const
{
    QMutexLocker locker(&m_mutex);
    if (const Item *item = find(name))
        return item->data(publisher);
    return unknownChannelData(publisher);
}

// False can mean an unknown channel as well as one that holds no value.
bool Configuration::isInitialized(unsigned int id) const
{
    return read(id, false, [](const Item &item) { return item.isInitialized(); });
}

bool Configuration::isInitialized(const QString &name) const
{
    return read(name, false, [](const Item &item) { return item.isInitialized(); });
}

ClientInfoSet Configuration::registeredClients(const QString &name) const
{
    return read(name, ClientInfoSet(), [](const Item &item) { return item.registeredClients(); });
}

// The returned set is a copy made under the same lock as the change, so the caller can walk it
// without holding the mutex.
ClientInfoSet Configuration::addRegisteredClient(unsigned int id, const ClientInfo &client)
{
    return change(id, ClientInfoSet(), [&](Item &item) { return item.registeredClients() << client; });
}

ClientInfoSet Configuration::addRegisteredClient(const QString &name, const ClientInfo &client)
{
    return change(name, ClientInfoSet(), [&](Item &item) { return item.registeredClients() << client; });
}

// An empty result means either that no subscriber is left or that the channel is unknown.
ClientInfoSet Configuration::removeRegisteredClient(unsigned int id, const ClientInfo &client)
{
    return change(id, ClientInfoSet(), [&](Item &item) {
        item.registeredClients().remove(client);
        return item.registeredClients();
    });
}

ClientInfoSet Configuration::removeRegisteredClient(const QString &name, const ClientInfo &client)
{
    return change(name, ClientInfoSet(), [&](Item &item) {
        item.registeredClients().remove(client);
        return item.registeredClients();
    });
}

// The boolean only satisfies change(); it is dropped, so an unknown id passes silently.
void Configuration::clearRegisteredClients(unsigned int id)
{
    change(id, false, [](Item &item) {
        item.registeredClients().clear();
        return true;
    });
}

void Configuration::clearRegisteredClients(const QString &name)
{
    change(name, false, [](Item &item) {
        item.registeredClients().clear();
        return true;
    });
}

bool Configuration::isClientRegistered(unsigned int id, const ClientInfo &client) const
{
    return read(id, false, [&](const Item &item) { return item.registeredClients().contains(client); });
}

bool Configuration::isClientRegistered(const QString &name, const ClientInfo &client) const
{
    return read(name, false, [&](const Item &item) { return item.registeredClients().contains(client); });
}

QByteArray Configuration::save() const
{
    QDomDocument document;
    QDomElement root = document.createElement(rootTag);
    document.appendChild(root);
    {
        QMutexLocker locker(&m_mutex);
        // The map yields ascending ids, which lets insertItem() append when the text is loaded
        // again. Names are written with their twin suffix and loaded unchanged, so the suffix is
        // not added twice.
        for (const Item &item : m_items) {
            QDomElement element = document.createElement(itemTag);
            element.setAttribute(idAttribute, QString::number(item.id()));
            element.setAttribute(nameAttribute, item.name());
            // False flags and empty keys are left out, matching the reader, which takes a missing
            // attribute as false or empty.
            if (item.isServerOnly())
                element.setAttribute(serverOnlyAttribute, trueText);
            if (!item.sharedMemKey().isEmpty())
                element.setAttribute(sharedMemKeyAttribute, item.sharedMemKey());
            if (item.isPermanent())
                element.setAttribute(permanentAttribute, trueText);
            if (item.isEnqueued())
                element.setAttribute(enqueuedAttribute, trueText);
            root.appendChild(element);
        }
    }
    return document.toByteArray(1);
}

bool Configuration::load(const QByteArray &text)
{
    {
        QMutexLocker locker(&m_mutex);
        // The old content goes before the text is read, so old names cannot collide with new ones.
        // Subscribers and values go with it, while the id counter stays where it was.
        m_items.clear();
        m_names.clear();
        switch (readItems(text)) {
        case Loaded:
            break;
        case Refused:
            return false;
        case Malformed:
            m_items.clear();
            m_names.clear();
            return false;
        }
    }
    // Not held back by a batch, unlike the signal of addItem().
    emit changed();
    return true;
}

Configuration::LoadResult Configuration::readItems(const QByteArray &text)
{
    // One pass over the text, without recursion and without a document tree: a peer's nesting costs neither
    // stack nor time, and memory grows only with the items kept.
    QXmlStreamReader reader(text);
    // Names are compared as written, and a prefix without a declaration is not an error.
    reader.setNamespaceProcessing(false);
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            // The root raises depth to 1 and an item to 2; the item's end brings it back to 1 for
            // the next one.
            ++depth;
            if (depth == 1 && reader.qualifiedName() != rootTag)
                return Malformed;
            if (depth > 2) // the format has items in the root, nothing inside an item
                return Malformed;
            // Runs as soon as the item's start is read, so earlier items are already stored if a
            // later one is refused.
            if (depth == 2 && !takeItem(reader.attributes()))
                return Refused;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    // A syntax error also ends the loop, so it has to be told apart from a normal end here. Empty
    // text counts as an error too.
    return reader.hasError() ? Malformed : Loaded;
}

bool Configuration::takeItem(const QXmlStreamAttributes &attributes)
{
    // Returning true here means skipped, and reading goes on. A name that is present but empty
    // passes this test and is refused by insertItem(), which stops the load.
    if (!attributes.hasAttribute(idAttribute) || !attributes.hasAttribute(nameAttribute))
        return true;
    bool isNumber = false;
    // Decimal only: "0x10", "-1" and 4294967296, which is too large for 32 bits, are skipped. Twin
    // ids such as 1073741825 (0x40000001) are accepted.
    const unsigned int id = attributes.value(idAttribute).toUInt(&isNumber, 10);
    if (!isNumber)
        return true;
    const Item item(id, attributes.value(nameAttribute).toString(), flagAttribute(attributes, serverOnlyAttribute),
                    flagAttribute(attributes, permanentAttribute), flagAttribute(attributes, enqueuedAttribute));
    return insertItem(item, attributes.value(sharedMemKeyAttribute).toString());
}

bool Configuration::insertItem(const Item &item, const QString &sharedMemKey)
{
    const QString name = item.name();
    if (name.isEmpty())
        return false;
    // One search per table: where the name would go, and the item placed straight behind the last id when
    // ids ascend, as in every configuration a server writes.
    const auto nameSlot = m_names.lowerBound(name);
    // lowerBound() gives the first name not less than the new one, so a single comparison tells
    // whether it is taken. Both tables are still untouched at this point.
    if (nameSlot != m_names.end() && nameSlot.key() == name)
        return false;
    m_names.insert(nameSlot, name, item.id());
    // With ids 3 and 5 stored, 9 is appended at the end, while 4 takes the ordinary search and 5
    // replaces the item there. The isEmpty() test must come first, since an empty map has no last
    // entry to step back to.
    const auto stored = !m_items.isEmpty() && (m_items.cend() - 1).key() < item.id()
                            ? m_items.insert(m_items.cend(), item.id(), item)
                            : m_items.insert(item.id(), item);
    // The key is set on the map's own copy, since the item passed in is const.
    stored->setSharedMemKey(sharedMemKey);
    return true;
}

void Configuration::emitChangedUnlessBatch()
{
    // Read without the mutex, which the callers have already released; the flag is atomic for that
    // reason.
    if (!m_batch)
        emit changed();
}

} // namespace configuration
} // namespace rpc
} // namespace tiv
